/*
 * Makes ready HTML overlays as text. The page functions give overlayPage a parameter block with
 * their arguments as defaults, a style, and a body whose script defines
 * window.applyQuillmarrowConfig. The arguments also go into the style or body, so the page shows
 * them before a config arrives; the call then updates the page in place. The keys the script looks
 * up must match those in the block.
 */
#include "sources/OverlayTemplates.h"

#include <cstdint>

#include "sources/OverlayPage.h"

namespace qm::OverlayTemplates {

// The page counts whole seconds: 5 minutes start as 5*60 = 300, and a timer takes one off each
// second until 0. draw splits them, so 245 shows as 04:05. A config with minutes 1.5 sets 90
// seconds, shown as 01:30. As overlayConfigScript sends every parameter, applying a new title also
// starts the count again.
std::string countdown(int minutes, const std::string& title) {
    const std::string m = std::to_string(minutes);
    return overlayPage(
        overlayParam("minutes", "Minutes", "number", m) + "," +
            overlayParam("title", "Title", "text", title),
        "body{background:transparent;font-family:-apple-system,Helvetica,Arial,sans-serif;}\n"
        ".stack{height:100%;display:flex;flex-direction:column;align-items:center;"
        "justify-content:center;color:#fff;text-shadow:0 6px 30px rgba(0,0,0,.45);}\n"
        "#title{font-size:64px;font-weight:700;}\n"
        "#time{font-size:160px;font-weight:800;font-variant-numeric:tabular-nums;}\n",
        "<div class=\"stack\"><div id=\"title\">" + title +
            "</div><div id=\"time\">--:--</div></div>\n<script>\n"
            "var remaining=" +
            m +
            "*60;\n"
            "function two(n){n=Math.max(0,n);return (n<10?'0':'')+n;}\n"
            "function draw(){document.getElementById('time').textContent="
            "two(Math.floor(remaining/60))+':'+two(remaining%60);}\n"
            "setInterval(function(){if(remaining>0)remaining-=1;draw();},1000);\n"
            "window.applyQuillmarrowConfig=function(c){\n"
            "if('title' in c)document.getElementById('title').textContent=c.title;\n"
            "if('minutes' in c)remaining=Math.round(Number(c.minutes)*60);\n"
            "draw();};\n"
            "draw();\n</script>\n");
}

// Sizes are in vh, so the bar and its text scale with the height the overlay is given. In a view
// 200 pixels high the name's line takes 34% * 1.1 = 74.8 pixels and the subtitle's 20% * 1.2 = 48,
// together 122.8, centred in the bar.
std::string lowerThird(const std::string& name, const std::string& subtitle) {
    return overlayPage(
        overlayParam("name", "Name", "text", name) + "," +
            overlayParam("subtitle", "Subtitle", "text", subtitle),
        "body{background:transparent;font-family:-apple-system,Helvetica,Arial,sans-serif;"
        "overflow:hidden;}\n"
        ".bar{box-sizing:border-box;height:100vh;border-radius:4vh;padding:0 5vh;"
        "background:linear-gradient(90deg,rgba(20,90,200,.95),rgba(20,90,200,.6));"
        "box-shadow:0 1vh 4vh rgba(0,0,0,.4);color:#fff;display:flex;flex-direction:column;"
        "justify-content:center;animation:in .6s ease-out both;}\n"
        ".bar div{white-space:nowrap;overflow:hidden;text-overflow:ellipsis;}\n"
        "#name{font-size:34vh;font-weight:700;line-height:1.1;}\n"
        "#sub{font-size:20vh;opacity:.9;line-height:1.2;}\n"
        "@keyframes in{from{transform:translateX(-120%);}to{transform:translateX(0);}}\n",
        "<div class=\"bar\"><div id=\"name\">" + name + "</div><div id=\"sub\">" + subtitle +
            "</div></div>\n<script>\n"
            "window.applyQuillmarrowConfig=function(c){\n"
            "if('name' in c)document.getElementById('name').textContent=c.name;\n"
            "if('subtitle' in c)document.getElementById('sub').textContent=c.subtitle;};\n"
            "</script>\n");
}

// Setting boxShadow replaces the whole list, so the script repeats the dark inset shadow; without
// that a colour change would remove it. The hue animation goes once around in 14 seconds, so the
// given colour is where the cycle begins, and white or grey stays as it is.
std::string cameraFrame(const std::string& color) {
    return overlayPage(
        overlayParam("color", "Color", "text", color),
        "body{background:transparent;}\n"
        "#frame{position:absolute;inset:10px;border-radius:22px;border:5px solid " +
            color + ";box-shadow:0 0 24px " + color +
            ",inset 0 0 40px rgba(0,0,0,.35);animation:hue 14s linear infinite;}\n"
            "@keyframes hue{from{filter:hue-rotate(0deg);}to{filter:hue-rotate(360deg);}}"
            "\n",
        "<div id=\"frame\"></div>\n<script>\n"
        "window.applyQuillmarrowConfig=function(c){\n"
        "if(!('color' in c))return;var f=document.getElementById('frame');\n"
        "f.style.borderColor=c.color;\n"
        "f.style.boxShadow='0 0 24px '+c.color+',inset 0 0 40px rgba(0,0,0,.35)';};\n"
        "</script>\n");
}

// Both star layers are a single 2-pixel element whose box-shadow list from starField paints the
// stars. The layer starts at -100px and the element sits 100px inside it, so star offsets count
// from the page's corner. The layers move 220px in 60 and 100 seconds, about 3.7 and 2.2 pixels
// per second, so the dimmer one lags behind.
std::string endCard(const std::string& title, const std::string& subtitle) {
    return overlayPage(
        overlayParam("title", "Title", "text", title) + "," +
            overlayParam("subtitle", "Subtitle", "text", subtitle),
        "body{background:#07070f;font-family:-apple-system,Helvetica,sans-serif;overflow:hidden;}\n"
        ".stars{position:absolute;left:-100px;top:-100px;right:-100px;bottom:-100px;}\n"
        ".stars i{position:absolute;left:100px;top:100px;width:2px;height:2px;"
        "border-radius:1px;}\n"
        "#near{animation:drift 60s linear infinite;}\n"
        "#near i{box-shadow:" +
            starField(60) +
            ";}\n"
            "#far{animation:drift 100s linear infinite;opacity:.6;}\n"
            "#far i{box-shadow:" +
            starField(40) +
            ";}\n"
            "@keyframes drift{from{transform:translateY(0);}to{transform:translateY(220px);}}\n"
            ".center{position:relative;height:100%;display:flex;flex-direction:column;"
            "align-items:center;justify-content:center;color:#fff;}\n"
            "#title{font-size:84px;font-weight:800;text-shadow:0 0 40px rgba(58,12,163,.8);}\n"
            "#sub{font-size:32px;opacity:.75;margin-top:12px;}\n",
        "<div class=\"stars\" id=\"near\"><i></i></div>"
        "<div class=\"stars\" id=\"far\"><i></i></div>\n"
        "<div class=\"center\"><div id=\"title\">" +
            title + "</div><div id=\"sub\">" + subtitle +
            "</div></div>\n<script>\n"
            "window.applyQuillmarrowConfig=function(c){\n"
            "if('title' in c)document.getElementById('title').textContent=c.title;\n"
            "if('subtitle' in c)document.getElementById('sub').textContent=c.subtitle;};\n"
            "</script>\n");
}

// build shows 1 to 6 dice: a count of 9 gives 6, and -2 gives 1. roll redraws them every 90 ms for
// 15 steps, about 1.35 s, and resets sum in each step, so the total matches the faces left
// showing: indexes 0 and 4 are a one and a five, total 6. It clears a running timer first, so a
// replay never has two at work. A config count of 2.6 becomes 3; 0 or a text that is no number
// becomes 1.
std::string diceRoll(int count) {
    const std::string n = std::to_string(count);
    return overlayPage(
        overlayParam("count", "Number of dice", "number", n),
        "body{background:transparent;font-family:-apple-system,Helvetica,sans-serif;}\n"
        "#dice{height:100%;display:flex;align-items:center;justify-content:center;gap:30px;}\n"
        ".die{font-size:150px;line-height:1;color:#fff;"
        "filter:drop-shadow(0 8px 16px rgba(0,0,0,.5));}\n"
        ".shake{animation:shake .12s linear infinite;}\n"
        "@keyframes shake{0%{transform:rotate(-8deg) scale(1.05);}"
        "50%{transform:rotate(8deg) scale(1.05);}100%{transform:rotate(-8deg) scale(1.05);}}\n"
        "#total{position:absolute;left:0;right:0;bottom:8%;text-align:center;color:#fff;"
        "font-size:54px;font-weight:800;opacity:0;transition:opacity .4s;}\n",
        "<div id=\"dice\"></div><div id=\"total\"></div>\n<script>\n"
        "var count=" +
            n +
            ";var rolling=null;\n"
            "var faces=['\\u2680','\\u2681','\\u2682','\\u2683','\\u2684','\\u2685'];\n"
            "function build(){var box=document.getElementById('dice');box.innerHTML='';\n"
            "var shown=Math.max(1,Math.min(6,count));\n"
            "for(var i=0;i<shown;i++){var d=document.createElement('div');d.className='die';"
            "d.textContent=faces[5];box.appendChild(d);}}\n"
            "function roll(){var total=document.getElementById('total');total.style.opacity=0;\n"
            "var dice=document.querySelectorAll('.die');if(rolling)clearInterval(rolling);\n"
            "dice.forEach(function(d){d.classList.add('shake');});var step=0,sum=0;\n"
            "rolling=setInterval(function(){sum=0;dice.forEach(function(d){"
            "var f=Math.floor(Math.random()*6);d.textContent=faces[f];sum+=f+1;});\n"
            "if(++step>=15){clearInterval(rolling);rolling=null;"
            "dice.forEach(function(d){d.classList.remove('shake');});\n"
            "total.textContent='Total: '+sum;total.style.opacity=1;}},90);}\n"
            "window.quillmarrowReplay=roll;\n"
            "window.applyQuillmarrowConfig=function(c){if(!('count' in c))return;\n"
            "var v=Math.round(Number(c.count));count=v?v:1;build();};\n"
            "build();setTimeout(roll,500);\n</script>\n");
}

// The fixed start value gives the same stars for the same count on every call, and a shorter field
// is the beginning of a longer one. A count of 0 gives an empty text.
std::string starField(int count) {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after few steps, the lowest one just
        // alternating, so the upper 31 bits are used.
        return state >> 33;
    };
    std::string stars;
    for (int i = 0; i < count; ++i) {
        // x and y are drawn in separate statements because the order of two calls inside one
        // expression is not fixed, and a swap would change the field.
        const auto x = next() % 1920;
        const auto y = next() % 1080;
        if (i > 0) stars += ",";
        stars += std::to_string(x) + "px " + std::to_string(y) + "px #fff";
    }
    return stars;
}

}  // namespace qm::OverlayTemplates
