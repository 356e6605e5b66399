// How many pictures a second the live page shows at 2x zoom on the default panel, with the bench
// (and its gauge host processes) held to one processor (taskset), the flight sped up (64x by
// default) so that pictures change faster than the page can show them; and what the bench spends
// while the page stays open on a paused flight. Not a test: run by hand,
//   node tests/web/page/picture-rate.js [CPU] [SECONDS] [SPEED]
// from the repository (BENCH and CHROMIUM as for the page tests).
const { chromium } = require("@playwright/test");
const { spawn } = require("child_process");
const fs = require("fs");
const path = require("path");
const readline = require("readline");

const root = path.resolve(__dirname, "../../..");
const bench = process.env.BENCH || path.join(root, "build/linux32/bench/bench");
const cpu = process.argv[2] || "2";
const seconds = Number(process.argv[3] || 10);
const speed = Number(process.argv[4] || 64);
const ticksPerSecond = 100;  // USER_HZ, the clock of /proc/PID/stat

function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;  // utime + stime
}

(async () => {
  const child = spawn("taskset", ["-c", cpu, bench, "serve", "--paused", "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve) => readline.createInterface({ input: child.stdout }).once("line", resolve));
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                          args: ["--no-sandbox", "--disable-gpu"] });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(url);
    await page.selectOption("#zoom", "2");
    const frames = async () => Number(await page.locator("#panel").getAttribute("data-frames") || 0);
    // Paused, the page open: what the bench spends.
    await page.waitForTimeout(1000);
    let cpuBefore = cpuSeconds(child.pid), framesBefore = await frames();
    await page.waitForTimeout(seconds * 1000);
    const pausedCpu = (cpuSeconds(child.pid) - cpuBefore) / seconds;
    const pausedFrames = (await frames()) - framesBefore;
    // Flying fast.
    await page.evaluate((f) => fetch("/api/flight", { method: "POST", body: JSON.stringify({ do: "speed", factor: f }) }), speed);
    await page.evaluate(() => fetch("/api/flight", { method: "POST", body: JSON.stringify({ do: "play" }) }));
    await page.waitForTimeout(1000);
    cpuBefore = cpuSeconds(child.pid);
    framesBefore = await frames();
    const start = Date.now();
    await page.waitForTimeout(seconds * 1000);
    const elapsedS = (Date.now() - start) / 1000;
    const shown = (await frames()) - framesBefore;
    const flyingCpu = (cpuSeconds(child.pid) - cpuBefore) / elapsedS;
    const canvas = await page.evaluate(() => [document.getElementById("panel").width, document.getElementById("panel").height]);
    console.log(`picture ${canvas[0]} x ${canvas[1]} (2x), bench on cpu ${cpu}:`);
    console.log(`  flying at ${speed}x: ${(shown / elapsedS).toFixed(1)} pictures/s shown, the bench using ${(flyingCpu * 100).toFixed(0)}% of a core`);
    console.log(`  paused: ${pausedFrames} pictures in ${seconds} s, the bench using ${(pausedCpu * 100).toFixed(1)}% of a core`);
  } finally {
    await browser.close();
    child.kill("SIGTERM");
  }
})();
