// The live bench's page: the panel drawn as the server draws it, as fast as pictures come; the
// flight's controls, inputs and live values through the JSON API of the same server.
"use strict";

const $ = (id) => document.getElementById(id);
const STATE_EVERY_MS = 200;
const HISTORY_EVERY_MS = 1000;
const CHART_MINUTES = 5;

let info = null;          // what does not change while the bench runs (panel, marks, stations)
let state = null;         // the flight now
let zoom = 1;             // CSS pixels per panel pixel
let hovered = null;       // {gauge, area} under the mouse
let lastModules = "";
let frames = 0;

async function api(path, body) {
  const options = body === undefined ? {} : {
    method: "POST", headers: {"Content-Type": "application/json"},
    body: typeof body === "string" ? body : JSON.stringify(body),
  };
  const res = await fetch(path, options);
  const answer = await res.json().catch(() => ({error: res.statusText}));
  if (!res.ok) {
    const error = new Error(answer.error || res.statusText);
    error.field = answer.field;
    error.status = res.status;
    throw error;
  }
  return answer;
}

function notice(text, kind) {
  const div = document.createElement("div");
  div.className = kind;
  div.textContent = text;
  $("notices").prepend(div);
  while ($("notices").children.length > 3) $("notices").lastChild.remove();
  setTimeout(() => div.remove(), 15000);
}

function clock(seconds) {
  const s = Math.max(0, seconds);
  const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), sec = s % 60;
  const ss = (sec < 10 ? "0" : "") + (Number.isInteger(sec) ? sec : sec.toFixed(1));
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${ss}` : `${m}:${ss}`;
}

// --- the panel picture -------------------------------------------------------------------

const ZOOM_STEPS = [0.25, 0.5, 0.75, 1, 1.5, 2, 3];
let view = {x: 0, y: 0, w: 1, h: 1, window: null};   // the part of the panel shown, in panel pixels
let shown = {url: "", tag: "", version: -1};          // the picture on the canvas

function pictureScale() {
  return Math.min(4, Math.max(0.25, Math.round(zoom * (window.devicePixelRatio || 1) * 4) / 4));
}

function pictureUrl(scale = pictureScale()) {
  return `/api/panel.png?scale=${scale}` + (view.window === null ? "" : `&window=${view.window}`);
}

// The pass version a picture's tag names ("<bench>-<version>").
function versionOf(tag) {
  const m = /-(\d+)"?$/.exec(tag || "");
  return m ? Number(m[1]) : -1;
}

// "fit": as large as the space beside the side column allows (which keeps its width), smaller
// than 1x for a large panel, at most 2x.
function chooseZoom() {
  const choice = $("zoom").value;
  if (choice !== "fit") return Number(choice);
  const top = $("panel-box").getBoundingClientRect().top + window.scrollY;
  const sideMin = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--side-min")) || 330;
  const byHeight = (window.innerHeight - top - 40) / view.h;
  const byWidth = (document.documentElement.clientWidth - sideMin - 14 - 24 - 8) / view.w;
  return Math.min(2, Math.max(0.1, Math.floor(Math.min(byHeight, byWidth) * 20) / 20));
}

function chooseView() {
  const choice = $("window").value;
  const windows = info.panel.windows || [];
  if (choice === "" || !windows[Number(choice)]) {
    view = {x: 0, y: 0, w: info.panel.widthPx, h: info.panel.heightPx, window: null};
  } else {
    const w = windows[Number(choice)];
    view = {x: w.x, y: w.y - w.titleHeightPx, w: w.widthPx, h: w.heightPx + w.titleHeightPx, window: Number(choice)};
  }
}

function layOut() {
  chooseView();
  zoom = chooseZoom();
  for (const c of [$("panel"), $("overlay")]) {
    c.style.width = `${Math.round(view.w * zoom)}px`;
    c.style.height = `${Math.round(view.h * zoom)}px`;
  }
  const s = pictureScale();
  $("panel").width = Math.max(1, Math.round(view.w * s));
  $("panel").height = Math.max(1, Math.round(view.h * s));
  $("overlay").width = Math.round(view.w * zoom);
  $("overlay").height = Math.round(view.h * zoom);
  document.body.dataset.zoom = String(zoom);
  shown = {url: "", tag: "", version: -1};  // the canvas was cleared: draw it again
  drawOverlay();
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Pictures as fast as they come while the flight moves, the next one asked for while this one is
// decoded and drawn; none asked for while nothing changes (paused, the state's version that of
// the picture shown). A picture of the moment shown already is answered with 304 and costs nothing.
function askPicture(url, tag) {
  return fetch(url, {cache: "no-store", headers: tag ? {"If-None-Match": tag} : {}});
}

async function pictureLoop() {
  let ahead = null;  // {url, answer}: the next picture, asked for already
  for (;;) {
    const url = pictureUrl();
    const moving = state && (state.running || state.seeking);
    if (!ahead && !moving && url === shown.url && state && state.version === shown.version) {
      await sleep(50);
      continue;
    }
    try {
      const answer = ahead && ahead.url === url ? ahead.answer : askPicture(url, url === shown.url ? shown.tag : "");
      ahead = null;
      const res = await answer;
      if (res.status === 304) {
        shown.version = versionOf(shown.tag);
        if (state && state.version === shown.version && !moving) await sleep(50);
      } else if (res.ok) {
        const tag = res.headers.get("ETag") || "";
        if (moving) ahead = {url, answer: askPicture(url, tag)};
        ahead?.answer.catch(() => {});
        const bitmap = await createImageBitmap(await res.blob());
        const canvas = $("panel");
        canvas.getContext("2d").drawImage(bitmap, 0, 0, canvas.width, canvas.height);
        bitmap.close();
        shown = {url, tag, version: versionOf(tag)};
        frames++;
        canvas.dataset.frames = String(frames);
      } else {
        await sleep(1000);  // the state's errors say why, once
      }
    } catch (e) {
      ahead = null;
      await sleep(500);
    }
    if (!ahead) await new Promise((r) => requestAnimationFrame(r));
  }
}

setInterval(() => {
  const paused = state && !state.running && !state.seeking;
  $("fps").textContent = paused ? "" : `${frames - (pictureLoop.last || 0)} pictures/s`;
  pictureLoop.last = frames;
}, 1000);

async function savePicture() {
  try {
    const res = await fetch(pictureUrl(Math.max(1, pictureScale())), {cache: "no-store"});
    if (!res.ok) throw new Error((await res.json().catch(() => ({}))).error || res.statusText);
    const link = document.createElement("a");
    link.href = URL.createObjectURL(await res.blob());
    link.download = `${info.scenario.name}-${(state ? state.clock : "0:00").replace(/:/g, "-")}.png`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  } catch (e) {
    notice(`the picture cannot be saved: ${e.message}`, "bad");
  }
}

function fillWindows() {
  const select = $("window");
  (info.panel.windows || []).forEach((w, i) => {
    const o = document.createElement("option");
    o.value = String(i);
    o.textContent = w.title + (w.hiddenAtStart ? " (hidden at start)" : "");
    select.append(o);
  });
  select.disabled = (info.panel.windows || []).length < 2;
}

// Where a point of the overlay falls: the gauge, its face point and the mouse area there.
function hit(event) {
  const box = $("overlay").getBoundingClientRect();
  const px = (event.clientX - box.left) / zoom + view.x, py = (event.clientY - box.top) / zoom + view.y;
  for (const g of info.panel.gauges) {
    if (px < g.x || py < g.y || px >= g.x + g.widthPx || py >= g.y + g.heightPx) continue;
    const fx = Math.floor((px - g.x) * g.faceWidthPx / g.widthPx);
    const fy = Math.floor((py - g.y) * g.faceHeightPx / g.heightPx);
    const area = g.areas.find((a) => fx >= a.x && fy >= a.y && fx < a.x + a.width && fy < a.y + a.height) || null;
    return {gauge: g, x: fx, y: fy, area};
  }
  return null;
}

function drawOverlay() {
  const ctx = $("overlay").getContext("2d");
  ctx.clearRect(0, 0, $("overlay").width, $("overlay").height);
  const label = $("hover-name");
  if (!hovered) { label.hidden = true; return; }
  const g = hovered.gauge;
  const sx = g.widthPx / g.faceWidthPx * zoom, sy = g.heightPx / g.faceHeightPx * zoom;
  ctx.lineWidth = 1;
  for (const a of g.areas) {
    const on = hovered.area === a;
    ctx.strokeStyle = on ? "#ffd866" : "rgba(120, 200, 255, 0.55)";
    ctx.lineWidth = on ? 2 : 1;
    ctx.strokeRect((g.x - view.x) * zoom + a.x * sx + 0.5, (g.y - view.y) * zoom + a.y * sy + 0.5, a.width * sx, a.height * sy);
  }
  const a = hovered.area;
  label.hidden = !a;
  if (a) {
    label.textContent = a.knob ? `${a.name}: left/right click or wheel` : (a.name || `area ${a.area}`);
    label.style.left = `${(g.x - view.x + (a.x + a.width) * g.widthPx / g.faceWidthPx) * zoom + 6}px`;
    label.style.top = `${(g.y - view.y + a.y * g.heightPx / g.faceHeightPx) * zoom}px`;
  }
}

async function click(h, button, repeat = 1) {
  if (!h) return;
  try {
    const answer = await api("/api/click", {gauge: h.gauge.label, x: h.x, y: h.y, button, repeat});
    if (answer.keyEvents.length) showKeys(answer.keyEvents, true);
    refreshState();
  } catch (e) {
    notice(e.message, "bad");
  }
}

function wireOverlay() {
  const o = $("overlay");
  o.addEventListener("mousemove", (e) => { hovered = hit(e); drawOverlay(); });
  o.addEventListener("mouseleave", () => { hovered = null; drawOverlay(); });
  o.addEventListener("click", (e) => click(hit(e), "left"));
  o.addEventListener("contextmenu", (e) => { e.preventDefault(); click(hit(e), "right"); });
  o.addEventListener("wheel", (e) => {
    const h = hit(e);
    if (!h || !h.area || !h.area.knob) return;
    e.preventDefault();
    click(h, e.deltaY < 0 ? "right" : "left");   // wheel up: the knob's right click
  }, {passive: false});
}

// --- flight controls and the timeline ----------------------------------------------------

async function flight(body) {
  try {
    await api("/api/flight", body);
    await refreshState();
  } catch (e) {
    notice(e.message, "bad");
  }
}

function togglePlay() { flight({do: state && state.running ? "pause" : "play"}); }

function setSpeed(step) {
  const options = [...$("speed").options].map((o) => Number(o.value));
  const at = options.indexOf(state ? state.speed : 1);
  const next = options[Math.min(options.length - 1, Math.max(0, (at < 0 ? 0 : at) + step))];
  flight({do: "speed", factor: next});
}

function setZoom(step) {
  const next = step > 0 ? ZOOM_STEPS.find((z) => z > zoom + 1e-9) : [...ZOOM_STEPS].reverse().find((z) => z < zoom - 1e-9);
  if (next === undefined) return;
  $("zoom").value = String(next);
  layOut();
}

function nextWindow() {
  const select = $("window");
  if (select.disabled) return;
  select.selectedIndex = (select.selectedIndex + 1) % select.options.length;
  layOut();
}

// The keys the page lists under the panel (#keys-help).
const KEYS = {
  " ": togglePlay,
  ".": () => flight({do: "step"}),
  "]": () => setSpeed(1),
  "[": () => setSpeed(-1),
  "r": () => flight({do: "restart"}),
  "+": () => setZoom(1),
  "=": () => setZoom(1),
  "-": () => setZoom(-1),
  "0": () => { $("zoom").value = "fit"; layOut(); },
  "w": nextWindow,
  "p": savePicture,
};

function wireFlight() {
  $("play").addEventListener("click", togglePlay);
  $("step").addEventListener("click", () => flight({do: "step"}));
  $("restart").addEventListener("click", () => flight({do: "restart"}));
  $("speed").addEventListener("change", () => flight({do: "speed", factor: Number($("speed").value)}));
  $("zoom").addEventListener("change", layOut);
  $("window").addEventListener("change", layOut);
  $("save-png").addEventListener("click", savePicture);
  $("timeline-bar").addEventListener("click", (e) => {
    if (e.target.classList.contains("mark")) return;
    const box = $("timeline-bar").getBoundingClientRect();
    const at = Math.round(Math.min(1, Math.max(0, (e.clientX - box.left) / box.width)) * info.scenario.durationS);
    flight({do: "seek", at});
  });
  document.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || e.target.closest("input, textarea, select")) return;
    if (e.code === "Space" && e.target.closest("button, a")) return;
    const action = KEYS[e.code === "Space" ? " " : e.key];
    if (!action) return;
    e.preventDefault();
    action();
  });
}

function drawMarks() {
  const marks = $("timeline-marks");
  marks.textContent = "";
  info.marks.forEach((m, i) => {
    const b = document.createElement("button");
    b.className = "mark";
    b.dataset.index = String(i + 1);
    b.style.left = `${(m.timeS / info.scenario.durationS) * 100}%`;
    b.title = `${i + 1}  ${m.clock}  ${m.label}`;
    b.setAttribute("aria-label", `seek to mark ${i + 1} at ${m.clock}: ${m.label}`);
    b.addEventListener("click", (e) => { e.stopPropagation(); flight({do: "seek", at: m.timeS}); });
    marks.append(b);
  });
}

// --- inputs --------------------------------------------------------------------------------

async function send(entry, quiet) {
  try {
    const answer = await api("/api/action", entry);
    if (!quiet) notice(`${answer.entry}${answer.scheduled ? " at " + clock(answer.atS) : ""}`, "good");
    await refreshState();
    return answer;
  } catch (e) {
    notice(e.message, "bad");
    throw e;
  }
}

function wireInputs() {
  $("autopilot-form").addEventListener("submit", (e) => {
    e.preventDefault();
    const entry = {action: "autopilot", lateralMode: $("ap-mode").value};
    if ($("ap-heading").value !== "") entry.headingBugDeg = Number($("ap-heading").value) % 360;
    if ($("ap-altitude").value !== "") entry.selectedAltitudeFt = Number($("ap-altitude").value);
    send(entry).catch(() => {});
  });
  $("tune-form").addEventListener("submit", (e) => {
    e.preventDefault();
    const radio = $("tune-radio").value, text = $("tune-station").value.trim();
    const entry = {action: "tune", radio};
    const number = Number(text);
    if (text !== "" && Number.isFinite(number)) entry[radio === "adf" ? "frequencyKHz" : "frequencyMHz"] = number;
    else entry.ident = text.split(/\s/)[0].toUpperCase();
    send(entry).catch(() => {});
  });
  $("gps-form").addEventListener("submit", (e) => {
    e.preventDefault();
    send({action: "gps", simulatorGps: $("gps-simulator").value === "true", addon: $("gps-addon").value}).catch(() => {});
  });
  for (const {id} of info.failures) {
    $(`failure-${id}`).addEventListener("change", (e) => send({action: "failure", id, on: e.target.checked}).catch(() => {}));
  }
  $("panel-lights").addEventListener("change", (e) => send({action: "panelLights", on: e.target.checked}).catch(() => {}));
  $("hold-form").addEventListener("submit", async (e) => {
    e.preventDefault();
    const text = $("hold-token").value.trim().split(/\s/)[0];
    const token = /^\d+$/.test(text) ? Number(text) : text;
    const raw = $("hold-value").value.trim();
    const value = raw !== "" && Number.isFinite(Number(raw)) ? Number(raw) : raw;
    const message = $("hold-message");
    try {
      const answer = await api("/api/action", {action: "set", token, value});
      message.className = "message good";
      message.textContent = `${answer.entry}: held`;
      refreshState();
    } catch (err) {
      message.className = "message bad";
      message.textContent = err.message;
    }
  });
  $("action-form").addEventListener("submit", async (e) => {
    e.preventDefault();
    const message = $("action-message");
    try {
      const answer = await api("/api/action", $("action-text").value);
      message.className = "message good";
      message.textContent = `carried out: ${answer.entry}${answer.scheduled ? " at " + clock(answer.atS) : ""}`;
      refreshState();
    } catch (err) {
      message.className = "message bad";
      message.textContent = err.message;
    }
  });
}

function fillTokenNames() {
  const list = $("token-names");
  for (const t of info.tokens || []) {
    const o = document.createElement("option");
    o.value = t.name;
    o.label = `${t.token}${t.unit ? " (" + t.unit + ")" : ""}`;
    list.append(o);
  }
}

function fillStations() {
  const list = $("stations");
  for (const s of info.stations) {
    const o = document.createElement("option");
    o.value = s.ident;
    const f = s.frequencyMHz !== undefined ? `${s.frequencyMHz.toFixed(2)} MHz` : `${s.frequencyKHz} kHz`;
    o.label = `${s.kind} ${f} ${s.name} (${s.distanceNm} NM)`;
    list.append(o);
  }
}

// --- live values ---------------------------------------------------------------------------

function table(rows, into, changedFrom) {
  const body = into.tBodies[0] || into;
  body.textContent = "";
  for (const r of rows) {
    const tr = document.createElement("tr");
    r.forEach((cell, i) => {
      const td = document.createElement("td");
      td.textContent = cell === null || cell === undefined ? "" : String(cell);
      if (i === r.length - 1 && changedFrom && changedFrom.has(r[0]) && changedFrom.get(r[0]) !== td.textContent)
        td.className = "changed";
      tr.append(td);
    });
    body.append(tr);
  }
}

let previousTokens = new Map();
function showState() {
  $("play").textContent = state.running ? "Pause" : "Play";
  $("paused").hidden = state.running || state.seeking;
  $("paused").textContent = state.stopped ? "stopped" : state.ended ? "ended" : "paused";
  showErrors();
  showHeld();
  $("clock").textContent = `${state.clock} / ${clock(state.durationS)}${state.seeking ? " (seeking)" : state.ended ? " (end)" : ""}`;
  if (document.activeElement !== $("speed")) $("speed").value = String(state.speed);
  $("timeline-done").style.width = `${(state.timeS / state.durationS) * 100}%`;
  document.body.dataset.running = String(state.running);

  const readouts = $("readouts");
  readouts.textContent = "";
  for (const g of info.panel.gauges) {
    const values = state.gauges[g.label];
    if (!values) continue;
    const box = document.createElement("div");
    box.id = `readouts-${g.label.replace(/[^A-Za-z0-9]/g, "_")}`;
    const title = document.createElement("h3");
    title.textContent = g.label;
    const list = document.createElement("dl");
    for (const [k, v] of Object.entries(values)) {
      const dt = document.createElement("dt"), dd = document.createElement("dd");
      dt.textContent = k;
      dd.textContent = v === null ? "" : typeof v === "number" ? v.toFixed(2) : String(v);
      list.append(dt, dd);
    }
    box.append(title, list);
    readouts.append(box);
  }
  const tokens = state.tokens.map((t) => [t.token, t.name, t.unit, typeof t.value === "number" ? +t.value.toFixed(4) : t.value]);
  table(tokens, $("tokens"), previousTokens);
  for (const tr of $("tokens").tBodies[0].rows) {
    const td = document.createElement("td");
    const b = document.createElement("button");
    b.textContent = "hold";
    b.title = "Hold this variable at a value (the form above)";
    b.addEventListener("click", () => {
      $("hold-token").value = tr.cells[1].textContent || tr.cells[0].textContent;
      $("hold-value").value = tr.cells[3].textContent;
      $("hold-value").focus();
    });
    td.append(b);
    tr.append(td);
  }
  previousTokens = new Map(tokens.map((r) => [r[0], String(r[3])]));
  showKeys(state.keyEvents, false);

  for (const {id} of info.failures) $(`failure-${id}`).checked = state.failures.includes(id);
  $("panel-lights").checked = state.panelLights;
  const ap = state.autopilot;
  for (const [id, value] of [["ap-heading", Math.round(ap.headingBugDeg)], ["ap-altitude", Math.round(ap.selectedAltitudeFt)]])
    if (document.activeElement !== $(id)) $(id).placeholder = String(value);
  if (document.activeElement !== $("ap-mode")) $("ap-mode").value = ap.lateralMode;
  if (document.activeElement !== $("gps-addon")) $("gps-addon").value = state.gps.addon;
  if (document.activeElement !== $("gps-simulator")) $("gps-simulator").value = String(state.gps.simulator.installed);

  const r = state.radios, a = state.aircraft;
  const station = (x) => x.received && x.station ? `${x.station.ident} ${x.station.frequencyMHz ?? x.station.frequencyKHz}` : "--";
  $("world").textContent =
    `aircraft   ${a.latDeg.toFixed(4)} ${a.lonDeg.toFixed(4)}  ${Math.round(a.altitudeFt)} ft  hdg ${a.headingDeg.toFixed(0)}  ` +
    `${a.groundSpeedKt.toFixed(0)} kt  ${a.verticalSpeedFpm.toFixed(0)} fpm\n` +
    `autopilot  ${ap.lateralMode}  bug ${ap.headingBugDeg.toFixed(0)}  alt ${ap.selectedAltitudeFt}${ap.glideslopeCaptured ? "  GS" : ""}\n` +
    `NAV1 ${station(r.nav1)} crs ${r.nav1.courseDeg}   NAV2 ${station(r.nav2)} crs ${r.nav2.courseDeg}   ADF ${station(r.adf)}\n` +
    `GPS  simulator ${state.gps.simulator.installed ? "installed" : "none"}, add-on ${state.gps.addon}, waypoint ${state.gps.waypoint ?? "--"}\n` +
    `failures ${state.failures.join(", ") || "none"}   panel lights ${state.panelLights ? "on" : "off"}` +
    (state.problems.length ? `\nproblems: ${state.problems.join("; ")}` : "");

  const modules = JSON.stringify(state.modules);
  if (modules !== lastModules) {
    if (lastModules !== "") {
      const before = JSON.parse(lastModules).map((m) => JSON.stringify(m));
      for (const m of state.modules) {
        if (before.includes(JSON.stringify(m))) continue;
        if (m.status === "reloaded") notice(`${m.module} reloaded at ${clock(m.atS)}`, "good");
        else if (m.status !== "loaded") notice(`${m.module || "flight"}: ${m.status}: ${m.message}`, "bad");
      }
      api("/api/info").then((i) => { info = i; layOut(); }).catch(() => {});
    }
    lastModules = modules;
  }
}

// Each failure once, with how often it came; a stopped flight says why.
function showErrors() {
  const box = $("errors");
  const wanted = (state.errors || []).map((e) => ({key: e.message, text: e.message, count: e.count}));
  if (state.stopped) wanted.unshift({key: "stopped", text: `the flight stopped at ${state.clock}: ${state.stopped}`, count: 1});
  for (const m of state.modules || [])
    if (m.module && (m.status === "reload failed" || m.status === "not reloaded"))
      wanted.push({key: `module ${m.module}`, text: `${m.module}: ${m.status} at ${clock(m.atS)}: ${m.message}`, count: 1});
  for (const el of [...box.children]) if (!wanted.some((w) => w.key === el.dataset.key)) el.remove();
  for (const w of wanted) {
    let el = [...box.children].find((c) => c.dataset.key === w.key);
    if (!el) {
      el = document.createElement("div");
      el.dataset.key = w.key;
      el.append(document.createElement("span"), document.createElement("span"));
      el.children[1].className = "count";
      box.append(el);
    }
    el.children[0].textContent = w.text;
    el.children[1].textContent = w.count > 1 ? `${w.count} times` : "";
  }
}

function showHeld() {
  const body = $("held").tBodies[0];
  const text = JSON.stringify(state.held || []);
  if (body.dataset.shown === text) return;
  body.dataset.shown = text;
  body.textContent = "";
  for (const h of state.held || []) {
    const tr = document.createElement("tr");
    const td = document.createElement("td");
    td.textContent = `held: ${h.name} (${h.token}) = ${h.value}`;
    const go = document.createElement("td");
    const b = document.createElement("button");
    b.textContent = "let go";
    b.addEventListener("click", () => send({action: "set", token: h.token, letGo: true}).catch(() => {}));
    go.append(b);
    tr.append(td, go);
    body.append(tr);
  }
}

function showKeys(events, fresh) {
  if (fresh) return;  // the next state has them
  table(events.map((e) => [clock(e.timeS), e.id, e.name, e.value]), $("keys"));
}

async function refreshState() {
  try {
    state = await api("/api/state");
    showState();
  } catch (e) {
    $("clock").textContent = "bench not answering";
  }
}

// A strip chart of the last minutes: deviation and glideslope (units) and the range readout (NM).
async function drawChart() {
  let h;
  try { h = await api("/api/history"); } catch (e) { return; }
  const c = $("chart"), ctx = c.getContext("2d");
  ctx.clearRect(0, 0, c.width, c.height);
  const end = state ? state.timeS : (h.timeS.at(-1) || 0), start = end - CHART_MINUTES * 60;
  const x = (t) => ((t - start) / (end - start || 1)) * c.width;
  ctx.strokeStyle = "#333";
  ctx.beginPath(); ctx.moveTo(0, c.height / 2); ctx.lineTo(c.width, c.height / 2); ctx.stroke();
  const ranges = h.rangeNm.filter((v) => v !== null);
  const maxRange = Math.max(1, ...ranges);
  const series = [
    ["deviation", "#3fb950", (v) => c.height / 2 - (v / 140) * (c.height / 2)],
    ["glideslope", "#e05a9b", (v) => c.height / 2 - (v / 140) * (c.height / 2)],
    ["rangeNm", "#58a6ff", (v) => c.height - (v / maxRange) * c.height],
  ];
  for (const [key, colour, y] of series) {
    ctx.strokeStyle = colour;
    ctx.beginPath();
    let pen = false;
    h.timeS.forEach((t, i) => {
      const v = h[key][i];
      if (t < start || v === null) { pen = false; return; }
      if (pen) ctx.lineTo(x(t), y(v)); else ctx.moveTo(x(t), y(v));
      pen = true;
    });
    ctx.stroke();
  }
  ctx.fillStyle = "#8b929c";
  ctx.font = "11px system-ui";
  ctx.fillText(`deviation  glideslope  range (0 to ${maxRange.toFixed(1)} NM), last ${CHART_MINUTES} min`, 6, 12);
}

// The speeds the bench takes, as /api/info gives their range: each a double of the one before.
function fillSpeeds() {
  const select = $("speed");
  select.replaceChildren();
  for (let factor = info.speed.min; factor <= info.speed.max; factor *= 2) {
    const o = document.createElement("option");
    o.value = String(factor);
    o.textContent = `${factor}x`;
    select.append(o);
  }
}

// A box for each failure /api/info lists, before the panel lights'.
function fillFailures() {
  const boxes = info.failures.map(({id, label}) => {
    const l = document.createElement("label");
    const box = document.createElement("input");
    box.id = `failure-${id}`;
    box.type = "checkbox";
    l.append(box, ` Failure ${id} (${label})`);
    return l;
  });
  $("failure-row").prepend(...boxes);
}

async function main() {
  info = await api("/api/info");
  fillSpeeds();
  fillFailures();
  $("scenario-name").textContent = info.scenario.name;
  $("scenario-description").textContent = info.scenario.description;
  document.title = `bench serve: ${info.scenario.name}`;
  fillWindows();
  layOut();
  drawMarks();
  fillStations();
  fillTokenNames();
  wireOverlay();
  wireFlight();
  wireInputs();
  await refreshState();
  setInterval(refreshState, STATE_EVERY_MS);
  setInterval(drawChart, HISTORY_EVERY_MS);
  window.addEventListener("resize", layOut);
  pictureLoop();
}

main().catch((e) => notice(`the page could not start: ${e.message}`, "bad"));
