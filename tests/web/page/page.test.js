// The live bench's page as a person uses it: the panel picture updates, clicks on the bezel
// reach the gauge, the wheel turns a knob, space pauses, a mark sends the flight there, and a
// malformed timeline entry from the page's own form is answered with the reader's message.
const { test, expect } = require("@playwright/test");
const { spawn } = require("child_process");
const path = require("path");
const fs = require("fs");
const readline = require("readline");

const root = path.resolve(__dirname, "../../..");
const bench = process.env.BENCH || path.join(root, "build/linux32/bench/bench");
const outDir = process.env.PAGE_TEST_OUT || path.join(root, "build/page-tests");

// Starts `bench serve --paused` on a free port (with more options when given) and waits for the
// address it prints first.
async function serve(more = []) {
  const child = spawn(bench, ["serve", "--paused", "--port", "0", ...more], { stdio: ["ignore", "pipe", "inherit"] });
  const lines = readline.createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("bench serve printed no address")), 20000);
    child.once("exit", (code) => reject(new Error(`bench serve ended with ${code}`)));
    lines.once("line", (line) => { clearTimeout(timer); resolve(line.trim()); });
  });
  lines.on("line", (line) => console.log(`[bench] ${line}`));
  return { child, url };
}

let server;
async function stop() {
  if (!server) return;
  const gone = new Promise((resolve) => server.child.once("exit", resolve));
  server.child.kill("SIGTERM");
  await gone;
  server = null;
}
// Another bench in place of the one every test starts with.
async function reserve(more) {
  await stop();
  server = await serve(more);
}
test.beforeEach(async () => { server = await serve(); });
test.afterEach(stop);

async function api(request, p, body) {
  const res = body === undefined ? await request.get(server.url + p.slice(1))
                                 : await request.post(server.url + p.slice(1), { data: body });
  expect(res.ok()).toBeTruthy();
  return res.json();
}

// The page point over a face point of a gauge.
async function facePoint(page, gauge, fx, fy) {
  const box = await page.locator("#overlay").boundingBox();
  const zoom = box.width / (await page.evaluate(() => info.panel.widthPx));
  return { x: box.x + (gauge.x + (fx + 0.5) * gauge.widthPx / gauge.faceWidthPx) * zoom,
           y: box.y + (gauge.y + (fy + 0.5) * gauge.heightPx / gauge.faceHeightPx) * zoom };
}

function centre(area) { return [area.x + Math.floor(area.width / 2), area.y + Math.floor(area.height / 2)]; }

// The panel canvas's pixels in a box of face pixels of a gauge, as a string to compare.
async function pixels(page, gauge, x, y, w, h) {
  return page.evaluate(([g, x, y, w, h]) => {
    const c = document.getElementById("panel");
    const s = c.width / info.panel.widthPx;
    const px = (v, o, size, face) => Math.round((o + v * size / face) * s);
    const data = c.getContext("2d").getImageData(px(x, g.x, g.widthPx, g.faceWidthPx), px(y, g.y, g.heightPx, g.faceHeightPx),
                                                 Math.max(1, Math.round(w * s)), Math.max(1, Math.round(h * s))).data;
    let sum = 0, lit = 0;
    for (let i = 0; i < data.length; i += 4) { sum = (sum * 31 + data[i] + 7 * data[i + 1] + 13 * data[i + 2]) % 1000000007; if (data[i] + data[i + 1] + data[i + 2] > 150) lit++; }
    return { sum, lit };
  }, [gauge, x, y, w, h]);
}

async function framesDrawn(page) { return Number(await page.locator("#panel").getAttribute("data-frames") || 0); }

test("the panel picture updates, and NAV on the bezel changes the source in the picture and the table", async ({ page, request }) => {
  await page.goto(server.url);
  await expect.poll(() => framesDrawn(page)).toBeGreaterThan(0);
  const info = await api(request, "/api/info");
  const ehsi = info.panel.gauges.find((g) => g.label === "ehsi");
  // The whole face is drawn: many lit pixels, not an empty canvas.
  expect((await pixels(page, ehsi, 0, 0, ehsi.faceWidthPx, ehsi.faceHeightPx)).lit).toBeGreaterThan(5000);

  // Flying: the picture changes from picture to picture (the compass card turns, readouts count).
  await page.keyboard.press("Space");
  await expect(page.locator("body")).toHaveAttribute("data-running", "true");
  const before = await pixels(page, ehsi, 0, 0, ehsi.faceWidthPx, ehsi.faceHeightPx);
  await expect.poll(async () => (await pixels(page, ehsi, 0, 0, ehsi.faceWidthPx, ehsi.faceHeightPx)).sum,
                    { timeout: 15000 }).not.toBe(before.sum);
  await page.keyboard.press("Space");
  await expect(page.locator("body")).toHaveAttribute("data-running", "false");

  // The source annunciator (beside NAV, upper left of the face) before and after a click on NAV.
  const nav = ehsi.areas.find((a) => a.name === "NAV");
  const annunciator = [nav.x + nav.width, nav.y - 10, 30, nav.height + 20];
  await expect(page.locator("#readouts-ehsi")).toContainText("VOR1");
  const shownBefore = await pixels(page, ehsi, ...annunciator);
  const p = await facePoint(page, ehsi, ...centre(nav));
  await page.mouse.move(p.x, p.y);
  await expect(page.locator("#hover-name")).toHaveText("NAV");
  await page.mouse.click(p.x, p.y);
  await expect(page.locator("#readouts-ehsi")).toContainText("VOR2");
  await expect.poll(async () => (await pixels(page, ehsi, ...annunciator)).sum).not.toBe(shownBefore.sum);
  fs.mkdirSync(outDir, { recursive: true });
  await page.screenshot({ path: path.join(outDir, "serve-page.png") });
});

test("the wheel over the heading knob turns it: up is a right click, a step up", async ({ page, request }) => {
  await page.goto(server.url);
  await expect.poll(() => framesDrawn(page)).toBeGreaterThan(0);
  const info = await api(request, "/api/info");
  const ehsi = info.panel.gauges.find((g) => g.label === "ehsi");
  const knob = ehsi.areas.find((a) => a.knob === "heading");
  const startDeg = (await api(request, "/api/state")).autopilot.headingBugDeg;
  const p = await facePoint(page, ehsi, ...centre(knob));
  await page.mouse.move(p.x, p.y);
  await expect(page.locator("#hover-name")).toContainText("heading knob");
  await page.mouse.wheel(0, -100);
  await expect(page.locator("#keys")).toContainText("HEADING_BUG_INC");
  await expect.poll(async () => (await api(request, "/api/state")).autopilot.headingBugDeg).toBe(startDeg + 1);
  await page.mouse.wheel(0, 100);
  await page.mouse.wheel(0, 100);
  await expect.poll(async () => (await api(request, "/api/state")).autopilot.headingBugDeg).toBe(startDeg - 1);
  await expect(page.locator("#keys")).toContainText("HEADING_BUG_DEC");
});

test("space plays and pauses, and a mark on the timeline sends the flight there", async ({ page, request }) => {
  await page.goto(server.url);
  await expect(page.locator("#clock")).toContainText("0:00 /");
  await page.keyboard.press("Space");
  await expect.poll(async () => (await api(request, "/api/state")).timeS).toBeGreaterThan(0.5);
  await page.keyboard.press("Space");
  await expect(page.locator("#play")).toHaveText("Play");
  const stopped = (await api(request, "/api/state")).timeS;
  await page.waitForTimeout(500);
  expect((await api(request, "/api/state")).timeS).toBe(stopped);

  const info = await api(request, "/api/info");
  const mark = info.marks[2];
  await page.locator(".mark").nth(2).click();
  await expect(page.locator("#clock")).toContainText(`${mark.clock} /`);
  const st = await api(request, "/api/state");
  expect(st.clock).toBe(mark.clock);
  expect(st.running).toBe(false);
});

test("a malformed entry from the page's form is answered with the scenario reader's message", async ({ page }) => {
  await page.goto(server.url);
  await page.locator("#action-text").fill('{"action": "tune", "radio": "nav3", "ident": "SEA"}');
  await page.locator("#action-send").click();
  await expect(page.locator("#action-message")).toHaveText("action: radio: unknown radio 'nav3' (nav1, nav2, adf)");
  await expect(page.locator("#action-message")).toHaveClass(/bad/);
  await page.locator("#action-text").fill('{"action": "tune", "radio": "nav2", "ident": "SEA"}');
  await page.locator("#action-send").click();
  await expect(page.locator("#action-message")).toHaveText("carried out: tune nav2 SEA");
});

// The page point over a face point of a gauge, in the part of the panel the page shows.
async function facePointInView(page, gauge, fx, fy) {
  const box = await page.locator("#overlay").boundingBox();
  const { view, zoom } = await page.evaluate(() => ({ view, zoom }));
  return { x: box.x + (gauge.x - view.x + (fx + 0.5) * gauge.widthPx / gauge.faceWidthPx) * zoom,
           y: box.y + (gauge.y - view.y + (fy + 0.5) * gauge.heightPx / gauge.faceHeightPx) * zoom };
}

test("an aircraft's panel of three windows fits beside a usable side column, and one window shows alone", async ({ page, request }) => {
  await reserve(["--panel", path.join(root, "tests/web/stock_panel.cfg")]);
  await page.goto(server.url);
  await expect.poll(() => framesDrawn(page)).toBeGreaterThan(0);
  const info = await api(request, "/api/info");
  expect([info.panel.widthPx, info.panel.heightPx]).toEqual([1625, 822]);
  const canvas = await page.locator("#panel").boundingBox();
  const side = await page.locator(".side").boundingBox();
  expect(side.width).toBeGreaterThanOrEqual(300);
  expect(canvas.x + canvas.width).toBeLessThanOrEqual(side.x);
  expect(canvas.y + canvas.height).toBeLessThanOrEqual(800);
  expect(Number(await page.locator("body").getAttribute("data-zoom"))).toBeLessThan(1);
  await expect(page.locator("#window option")).toHaveText(["whole panel", "Main Panel", "Radio Stack (hidden at start)", "EHSI"]);
  fs.mkdirSync(outDir, { recursive: true });
  await page.screenshot({ path: path.join(outDir, "serve-stock-panel.png") });

  // The EHSI window alone, larger, and its bezel answers a click there.
  await page.locator("#window").selectOption({ label: "EHSI" });
  const w = info.panel.windows[2];
  await expect.poll(async () => Math.round((await page.locator("#panel").boundingBox()).height /
                                           (await page.locator("#panel").boundingBox()).width * 100))
    .toBe(Math.round((w.heightPx + w.titleHeightPx) / w.widthPx * 100));
  expect((await page.locator("#panel").boundingBox()).width).toBeGreaterThan(canvas.width * w.widthPx / info.panel.widthPx * 1.5);
  const ehsi = info.panel.gauges.find((g) => g.label === "ehsi#2");
  expect(ehsi.window).toBe(2);
  const nav = ehsi.areas.find((a) => a.name === "NAV");
  const p = await facePointInView(page, ehsi, ...centre(nav));
  await page.mouse.move(p.x, p.y);
  await expect(page.locator("#hover-name")).toHaveText("NAV");
  await page.mouse.click(p.x, p.y);
  await expect.poll(async () => (await api(request, "/api/state")).gauges["ehsi#2"].nav_source).toBe("VOR2");
  await page.screenshot({ path: path.join(outDir, "serve-one-window.png") });
});

test("paused, the page asks for no pictures until something changes, and says it is paused", async ({ page, request }) => {
  const asked = [];
  page.on("request", (r) => { if (r.url().includes("/api/panel.png")) asked.push(r.url()); });
  await page.goto(server.url);
  await expect.poll(() => framesDrawn(page)).toBeGreaterThan(0);
  await expect(page.locator("#paused")).toBeVisible();
  await page.waitForTimeout(300);
  const before = asked.length;
  await page.waitForTimeout(1500);
  expect(asked.length).toBe(before);
  // One tick (the key listed on the page): one new picture.
  await expect(page.locator("#keys-help")).toContainText("one tick");
  const frames = await framesDrawn(page);
  await page.keyboard.press(".");
  await expect.poll(() => framesDrawn(page)).toBe(frames + 1);
  await expect(page.locator("#clock")).toContainText("0:00.1");
  // The speeds are the range the bench says it takes, each a double of the last.
  const info = await (await request.get(`${server.url}api/info`)).json();
  const speeds = await page.locator("#speed option").evaluateAll((os) => os.map((o) => Number(o.value)));
  expect(speeds[0]).toBe(info.speed.min);
  expect(speeds[speeds.length - 1]).toBe(info.speed.max);
  expect(speeds.every((f, i) => i === 0 || f === 2 * speeds[i - 1])).toBe(true);
  // Speed and zoom by key.
  await page.keyboard.press("]");
  await expect(page.locator("#speed")).toHaveValue("2");
  await page.keyboard.press("+");
  await expect(page.locator("#zoom")).not.toHaveValue("fit");
});

test("a box for each failure the bench lists puts it into effect, and a failure set elsewhere ticks its box", async ({ page, request }) => {
  await page.goto(server.url);
  const info = await api(request, "/api/info");
  // The failure keys both gauges declare: 20 and 21.
  expect(info.failures.map((f) => f.id)).toEqual([20, 21]);
  const boxes = page.locator("#failure-row input[id^='failure-']");
  await expect(boxes).toHaveCount(info.failures.length);
  for (const f of info.failures)
    await expect(page.locator("#failure-row label", { has: page.locator(`#failure-${f.id}`) })).toHaveText(`Failure ${f.id} (${f.label})`);
  await page.locator("#failure-21").check();
  await expect.poll(async () => (await api(request, "/api/state")).failures).toEqual([21]);
  await api(request, "/api/action", { action: "failure", id: 20 });
  await expect(page.locator("#failure-20")).toBeChecked();
  await page.locator("#failure-21").uncheck();
  await expect.poll(async () => (await api(request, "/api/state")).failures).toEqual([20]);
  await expect(page.locator("#failure-21")).not.toBeChecked();
});

test("a simulator variable is held from the page, shows in the gauge, and is let go", async ({ page, request }) => {
  await page.goto(server.url);
  await page.locator("#hold-token").fill("81");
  await page.locator("#hold-value").fill("90");
  await page.locator("#hold-send").click();
  await expect(page.locator("#held")).toContainText("(81) = 90");
  await expect.poll(async () => (await api(request, "/api/state")).gauges.ehsi.heading).toBe("090");
  await page.locator("#held button", { hasText: "let go" }).click();
  await expect(page.locator("#held")).not.toContainText("(81)");
  await expect.poll(async () => (await api(request, "/api/state")).gauges.ehsi.heading).not.toBe("090");
  // A value the token does not take is refused, with the field named.
  await page.locator("#hold-token").fill("NO_SUCH_TOKEN");
  await page.locator("#hold-send").click();
  await expect(page.locator("#hold-message")).toContainText("no token is named 'NO_SUCH_TOKEN'");
});

test("the session downloads as a scenario file, and the picture as a PNG", async ({ page }) => {
  await page.goto(server.url);
  await page.locator("#tune-station").fill("PAE");
  await page.locator("#tune-form button").click();
  await expect(page.locator("#notices")).toContainText("tune nav1 PAE");
  const [session] = await Promise.all([page.waitForEvent("download"), page.locator("#save-session").click()]);
  const file = JSON.parse(fs.readFileSync(await session.path(), "utf8"));
  expect(file.timeline.at(-1)).toMatchObject({ action: "tune", radio: "nav1", ident: "PAE", at: 0 });
  const [picture] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("p")]);
  expect(picture.suggestedFilename()).toMatch(/\.png$/);
  expect(fs.readFileSync(await picture.path()).subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
});

test("a module whose bitmaps are missing is told once on the page, counted, naming the user's file", async ({ page }) => {
  const gauges = fs.mkdtempSync(path.join(require("os").tmpdir(), "page-gauges-"));
  const built = path.join(root, "build/linux32/gauges");
  for (const f of ["orvane_ehsi.so", "tovrel.so", "tovrel.bitmaps"]) fs.cpSync(path.join(built, f), path.join(gauges, f), { recursive: true });
  try {
    await reserve(["--gauges", gauges]);
    await page.goto(server.url);
    await expect(page.locator("#errors div")).toHaveCount(1);
    await expect(page.locator("#errors")).toContainText(path.join(gauges, "orvane_ehsi.so"));
    await expect(page.locator("#errors .count")).toContainText("times", { timeout: 10000 });
    await expect(page.locator("#errors div")).toHaveCount(1);
  } finally {
    await stop();
    fs.rmSync(gauges, { recursive: true, force: true });
  }
});
