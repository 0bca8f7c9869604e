// The remote page's logic in jsdom, with a fake WebSocket and fake timers.
// Usage: node RemotePageTest.js <page.html> <token>; prints "ok <checks>" when every check holds.
"use strict";
const { JSDOM } = require("jsdom");
const fs = require("fs");

process.on("uncaughtException", (error) => {
  console.log("ERROR " + error.stack);
  process.exit(1);
});

const html = fs.readFileSync(process.argv[2], "utf8");
const token = process.argv[3];
let checks = 0;
let failures = 0;

function equal(actual, expected, what) {
  checks++;
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    failures++;
    console.log("FAIL " + what + ": expected " + JSON.stringify(expected) + ", got " +
                JSON.stringify(actual));
  }
}

function load(gridWidth) {
  const page = { sockets: [], timers: [] };
  const dom = new JSDOM(html, {
    url: "http://192.168.1.20:13377/?k=" + token,
    runScripts: "dangerously",
    beforeParse(window) {
      window.WebSocket = class {
        constructor(url) {
          this.url = url;
          this.readyState = 0;
          this.sent = [];
          page.sockets.push(this);
        }
        send(text) { this.sent.push(JSON.parse(text)); }
      };
      window.setTimeout = (work, ms) => { page.timers.push({ work, ms }); return page.timers.length; };
      // jsdom has no layout: the grid is as wide as the test says.
      Object.defineProperty(window.HTMLElement.prototype, "clientWidth", {
        configurable: true,
        get() { return this.id === "grid" ? gridWidth : 0; },
      });
    },
  });
  page.window = dom.window;
  page.doc = dom.window.document;
  page.socket = () => page.sockets[page.sockets.length - 1];
  page.status = () => page.doc.getElementById("status").textContent;
  page.deck = () => page.doc.getElementById("deck").textContent;
  page.grid = () => page.doc.getElementById("grid");
  page.open = () => { page.socket().readyState = 1; page.socket().onopen({}); };
  page.close = () => { page.socket().readyState = 3; page.socket().onclose({}); };
  page.state = (state) => page.socket().onmessage({ data: JSON.stringify(Object.assign({ type: "state" }, state)) });
  return page;
}

function button(id, extra) {
  return Object.assign({ id, label: id, on: false, color: "#34c759", kind: "button", x: 0, y: 0, w: 2, h: 2 }, extra);
}

// Connecting, authorising and reconnecting.
{
  const page = load(390);
  equal(page.status(), "connecting…", "status at load");
  equal(page.deck(), "Quillmarrow", "deck before the first state");
  equal(page.socket().url, "ws://192.168.1.20:13378", "socket address");
  page.open();
  equal(page.socket().sent, [{ auth: token }], "auth on open");
  equal(page.status(), "live", "status once open");
  page.close();
  equal(page.status(), "reconnecting…", "status after a close");
  equal(page.timers.map((t) => t.ms), [1500], "reconnect delay");
  page.timers.shift().work();
  equal(page.sockets.length, 2, "a new socket after the delay");
  equal(page.status(), "reconnecting…", "status while reconnecting");
  page.open();
  equal(page.status(), "live", "status after reconnecting");
  equal(page.socket().sent, [{ auth: token }], "auth again");
  page.socket().onmessage({ data: "not json" });
  page.socket().onmessage({ data: JSON.stringify({ type: "other", deck: "X" }) });
  equal(page.deck(), "Quillmarrow", "other messages are dropped");
}

// Columns and cell sizes.
for (const [width, cols, cell] of [[390, undefined, 38.75], [390, 8, 38.75], [390, 0, 38.75],
                                   [390, 16, 34], [1400, 8, 76], [1400, 16, 52.25]]) {
  const page = load(width);
  page.open();
  page.state({ deck: "Show 1", tiles: [], cols });
  const columns = cols || 8;
  equal(page.grid().style.gridTemplateColumns, "repeat(" + columns + ", " + cell + "px)",
        "columns of " + width + " px with cols " + cols);
  equal(page.grid().style.gridAutoRows, cell + "px", "rows of " + width + " px");
  equal(page.deck(), "Show 1", "deck name");
}

// Tiles: placement, faders, live look, colours, text only.
{
  const page = load(390);
  page.open();
  page.state({
    deck: "<b>Show</b>",
    cols: 8,
    tiles: [
      button("A", { x: 2, y: 1, w: 3, h: 2, on: true, color: "#ff0000" }),
      button("B", { w: 1, h: 1, label: "<img src=x onerror=alert(1)>" }),
      button("C", { on: true, color: "red;background:url(x)" }),
      { id: "F", label: "Mic level", kind: "fader", x: 0, y: 2, w: 2, h: 2, value: 0.5 },
      { id: "G", label: "Low", kind: "fader", x: 2, y: 2, w: 2, h: 1, value: 0.25 },
    ],
  });
  const [a, b, c, f, g] = page.grid().children;
  equal(page.deck(), "<b>Show</b>", "deck name as text");
  equal([a.style.gridColumn, a.style.gridRow], ["3 / 6", "2 / 4"], "placement");
  equal(a.style.boxShadow, "inset 0 0 0 2.5px #ff0000", "live ring");
  equal(a.style.background, "rgb(78, 22, 30)", "live background");
  equal(b.textContent, "<img src=x onerror=alert(1)>", "label shown as text");
  equal(page.grid().querySelectorAll("img").length, 0, "no element from a label");
  equal(b.className, "small", "a 1 × 1 button has small text");
  equal(c.style.boxShadow, "inset 0 0 0 2.5px #0a84ff", "a bad colour falls back");
  equal(f.querySelector("div") && f.querySelector("div").textContent, "Mic level", "fader label when taller than one cell");
  equal(g.querySelector("div"), null, "no fader label one cell tall");
  equal(g.querySelector("input").value, "0.25", "fader value");

  page.socket().sent = [];
  a.click();
  equal(page.socket().sent, [{ type: "fire", id: "A" }], "a click fires");

  const slider = f.querySelector("input");
  slider.value = "0.7";
  slider.dispatchEvent(new page.window.Event("input"));
  equal(page.socket().sent[1], { type: "set", id: "F", value: 0.7 }, "slider input sets a number");
  page.state({ deck: "Moved", cols: 8, tiles: [] });
  equal(page.deck(), "<b>Show</b>", "state ignored while a slider is held");
  equal(page.grid().children.length, 5, "grid kept while a slider is held");
  slider.dispatchEvent(new page.window.Event("change"));
  page.state({ deck: "Moved", cols: 8, tiles: [] });
  equal(page.deck(), "Moved", "state applies after the release");
  equal(page.grid().children.length, 0, "grid rebuilt after the release");
}

console.log(failures ? failures + " of " + checks + " checks failed" : "ok " + checks);
process.exit(failures ? 1 : 0);
