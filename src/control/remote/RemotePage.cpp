/*
 * Builds the remote control web page as one string: fixed markup and styles, two generated script
 * variables, then the fixed script. In the browser the script opens a WebSocket to the given port,
 * sends the token as its first message, draws the tiles from the state messages it receives and
 * sends "fire" and "set" messages back. The tile IDs in those messages are the ones the state
 * supplied.
 */
#include "control/remote/RemotePage.h"

#include <nlohmann/json.hpp>

namespace qm {

namespace {

// Ends just inside an open script element, so whatever follows must be JavaScript until kScript
// closes it. The IDs deck, status and grid are looked up by the script and must keep their names.
constexpr std::string_view kHead = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no">
<title>Quillmarrow Remote</title>
<link rel="icon" href="data:,">
<style>
html,body{margin:0;background:#0b0b12;color:#eee;font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;-webkit-user-select:none;user-select:none}
header{display:flex;justify-content:space-between;align-items:baseline;padding:14px 16px 6px;font-size:15px;font-weight:bold;color:#aaa}
#status{font-weight:500;color:#666}
#grid{display:grid;gap:8px;padding:12px;justify-content:center}
button{border:none;border-radius:12px;padding:4px;font-size:14px;font-weight:600;color:#eee;background:#1c1c26;text-align:center;overflow:hidden;white-space:nowrap;text-overflow:clip;transition:transform .08s}
button:active{transform:scale(.96)}
button.small{font-size:9px}
.fader{border-radius:12px;background:#1c1c26;padding:8px 10px;display:flex;flex-direction:column;justify-content:center;gap:6px;font-size:12px;font-weight:600;color:#bbb;overflow:hidden;white-space:nowrap}
.fader input{width:100%;height:28px;margin:0;accent-color:#0a84ff}
</style></head>
<body>
<header><span id="deck">Quillmarrow</span><span id="status">connecting…</span></header>
<div id="grid"></div>
<script>
)html";

// Each state message rebuilds the whole grid, so states arriving while a fader is dragged are
// dropped; otherwise the slider would vanish under the finger. Labels go in through textContent
// and are never parsed as markup. Colours must be six-digit hex because liveBackground() reads
// them in pairs: #0a84ff gives rgb(24,51,86). Cells are held between 34 and 76 pixels: 8 columns
// in 400 pixels give (400 - 24 - 56) / 8 = 40. Grid lines count from 1, so x 2 with width 3 spans
// 3 / 6. A closed socket is reopened after 1.5 s.
constexpr std::string_view kScript = R"js(
(function () {
  var grid = document.getElementById("grid");
  var deckName = document.getElementById("deck");
  var statusText = document.getElementById("status");
  var socket = null;
  var dragging = null;
  var COLOR = /^#[0-9a-fA-F]{6}$/;

  function send(message) {
    if (socket && socket.readyState === 1) socket.send(JSON.stringify(message));
  }
  function tileColor(color) {
    return typeof color === "string" && COLOR.test(color) ? color : "#0a84ff";
  }
  // 22 % of the tile's colour mixed into the button background #1c1c26.
  function liveBackground(color) {
    var base = [0x1c, 0x1c, 0x26], mixed = [];
    for (var i = 0; i < 3; i++) {
      var channel = parseInt(color.substr(1 + 2 * i, 2), 16);
      mixed.push(Math.round(channel * 0.22 + base[i] * 0.78));
    }
    return "rgb(" + mixed.join(",") + ")";
  }
  function cellSize(cols) {
    var available = Math.min(grid.clientWidth, 980);
    var cell = (available - 24 - 8 * (cols - 1)) / cols;
    return Math.max(34, Math.min(76, cell));
  }
  function number(value, fallback) {
    return typeof value === "number" && isFinite(value) ? value : fallback;
  }
  function place(element, tile) {
    var x = number(tile.x, 0), y = number(tile.y, 0);
    element.style.gridColumn = (x + 1) + " / " + (x + 1 + number(tile.w, 1));
    element.style.gridRow = (y + 1) + " / " + (y + 1 + number(tile.h, 1));
  }
  function fader(tile) {
    var box = document.createElement("div");
    box.className = "fader";
    if (number(tile.h, 1) > 1) {
      var label = document.createElement("div");
      label.textContent = String(tile.label);
      box.appendChild(label);
    }
    var slider = document.createElement("input");
    slider.type = "range";
    slider.min = "0";
    slider.max = "1";
    slider.step = "0.01";
    slider.value = String(number(tile.value, 0.5));
    slider.addEventListener("input", function () {
      dragging = tile.id;
      send({type: "set", id: tile.id, value: parseFloat(slider.value)});
    });
    var release = function () { dragging = null; };
    ["change", "pointerup", "mouseup", "touchend", "touchcancel"].forEach(function (name) {
      slider.addEventListener(name, release);
    });
    box.appendChild(slider);
    return box;
  }
  function button(tile) {
    var element = document.createElement("button");
    element.textContent = String(tile.label);
    var color = tileColor(tile.color);
    if (tile.on === true) {
      element.style.boxShadow = "inset 0 0 0 2.5px " + color;
      element.style.background = liveBackground(color);
    }
    if (tile.w === 1 && tile.h === 1) element.className = "small";
    element.addEventListener("click", function () { send({type: "fire", id: tile.id}); });
    return element;
  }
  function applyState(state) {
    if (!state || state.type !== "state") return;
    if (dragging !== null) return;
    deckName.textContent = String(state.deck);
    var cols = number(state.cols, 0) || 8;
    var cell = cellSize(cols) + "px";
    grid.style.gridTemplateColumns = "repeat(" + cols + ", " + cell + ")";
    grid.style.gridAutoRows = cell;
    grid.textContent = "";
    (Array.isArray(state.tiles) ? state.tiles : []).forEach(function (tile) {
      var element = tile.kind === "fader" ? fader(tile) : button(tile);
      place(element, tile);
      grid.appendChild(element);
    });
  }
  function connect() {
    var ws = new WebSocket("ws://" + location.hostname + ":" + PORT);
    socket = ws;
    ws.onopen = function () {
      ws.send(JSON.stringify({auth: TOKEN}));
      statusText.textContent = "live";
    };
    ws.onmessage = function (event) {
      var state;
      try { state = JSON.parse(event.data); } catch (e) { return; }
      applyState(state);
    };
    ws.onclose = function () {
      if (socket !== ws) return;
      socket = null;
      statusText.textContent = "reconnecting…";
      setTimeout(connect, 1500);
    };
  }
  connect();
})();
</script>
</body></html>
)js";

// A JSON literal that cannot end the script element it stands in.
std::string scriptLiteral(const nlohmann::json& value) {
    // The last argument escapes non-ASCII characters, so the literal does not depend on the page's
    // encoding. A string that is not valid UTF-8 makes dump() throw.
    std::string text = value.dump(-1, ' ', true);
    std::string safe;
    for (const char c : text) {
        if (c == '<')
            safe += "\\u003c";
        else
            safe += c;
    }
    return safe;
}

}  // namespace

// The order matters: kScript calls connect() as soon as it runs, and that reads PORT and TOKEN, so
// both must be defined before it. The token is embedded in readable form, so anyone who is served
// the page can read it.
std::string remotePageHTML(int webSocketPort, std::string_view token) {
    std::string page(kHead);
    page += "var PORT = " + scriptLiteral(webSocketPort) + ";\n";
    page += "var TOKEN = " + scriptLiteral(std::string(token)) + ";";
    // The script text begins with a line break, which ends the TOKEN line.
    page += kScript;
    return page;
}

}  // namespace qm
