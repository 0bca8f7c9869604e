/*
 * Supplies ready-made overlay web pages as strings, and the list that names them. A caller takes a
 * row from overlayStarters() and passes its enumerator to overlayStarterPage(), which builds the
 * page anew on each call. Four pages are written out here, the other five come from
 * OverlayTemplates. Each of the four hands overlayPage its parameter declarations, its styles and
 * its body, and the script in the body defines window.applyQuillmarrowConfig. The keys that
 * function looks for have to equal the declared parameter names, or a changed setting would have
 * no effect.
 */
#include "app/OverlayStarters.h"

#include <algorithm>

#include "sources/OverlayPage.h"
#include "sources/OverlayTemplates.h"

namespace qm {

namespace {

// A pointer can't be pasted between string literals as another literal could, so the pages begin
// their styles with a std::string and add this with +.
constexpr const char* kFont = "font-family:-apple-system,Helvetica,sans-serif;";

// The script changes the title only when the config holds that key, so a partial config leaves the
// rest of the page alone. It sets textContent, which shows any markup in the title as plain
// characters. The moving dots are generated content after #sub, so they need no script.
std::string startingSoon() {
    // The default title stands both in the parameter and in the markup, which shows it until a
    // config is applied. Change the two together.
    return overlayPage(
        overlayParam("title", "Title", "text", "Stream Starting Soon"),
        std::string("html,body{overflow:hidden;}\n"
                    "body{") +
            kFont +
            "color:#fff;background:linear-gradient(120deg,#12063a,#3a0ca3,#7209b7,#f72585,"
            "#3a0ca3,#12063a);background-size:300% 300%;animation:sweep 12s ease infinite;"
            "display:flex;flex-direction:column;align-items:center;justify-content:center;}\n"
            "@keyframes sweep{0%{background-position:0% 50%;}50%{background-position:100% 50%;}"
            "100%{background-position:0% 50%;}}\n"
            "#title{font-size:88px;font-weight:800;letter-spacing:2px;"
            "text-shadow:0 4px 30px rgba(0,0,0,.5);animation:pulse 2.4s ease-in-out infinite;}\n"
            "@keyframes pulse{0%,100%{opacity:1;transform:scale(1);}"
            "50%{opacity:.75;transform:scale(.985);}}\n"
            "#sub{margin-top:14px;font-size:30px;font-weight:500;opacity:.8;}\n"
            "#dots::after{content:'';animation:dots 1.8s steps(4,end) infinite;}\n"
            "@keyframes dots{0%{content:'';}25%{content:'.';}50%{content:'..';}"
            "75%{content:'...';}}\n",
        "<div id=\"title\">Stream Starting Soon</div>\n"
        "<div id=\"sub\">grab a seat<span id=\"dots\"></span></div>\n"
        "<script>\n"
        "window.applyQuillmarrowConfig=function(c){"
        "if('title' in c)document.getElementById('title').textContent=c.title;};\n"
        "</script>\n");
}

// The glow is 900 pixels square and centered by margins of minus half that, 450. #title has
// position:relative so that it is painted over the glow: the glow is positioned, and an
// unpositioned title would end up beneath it.
std::string brb() {
    return overlayPage(
        overlayParam("title", "Title", "text", "Be Right Back"),
        std::string("html,body{overflow:hidden;}\n"
                    "body{") +
            kFont +
            "background:#0b0b12;display:flex;align-items:center;justify-content:center;}\n"
            "#glow{position:absolute;left:50%;top:50%;width:900px;height:900px;"
            "margin:-450px 0 0 -450px;border-radius:50%;"
            "background:radial-gradient(circle,rgba(114,9,183,.45),transparent 60%);"
            "animation:breathe 5s ease-in-out infinite;}\n"
            "@keyframes breathe{0%,100%{transform:scale(1);}50%{transform:scale(1.18);}}\n"
            "#title{position:relative;font-size:96px;font-weight:800;letter-spacing:3px;"
            "color:#fff;text-shadow:0 4px 40px rgba(247,37,133,.5);}\n",
        "<div id=\"glow\"></div>\n<div id=\"title\">Be Right Back</div>\n"
        "<script>\n"
        "window.applyQuillmarrowConfig=function(c){"
        "if('title' in c)document.getElementById('title').textContent=c.title;};\n"
        "</script>\n");
}

// Sizes are in vh, so the bar fills the page's height and the text grows with it. The indent of
// 100vw starts the text beyond the right edge. The shift of -100% is measured on the text
// element's own width while a pass always lasts 18 seconds, so a longer text scrolls faster.
std::string ticker() {
    // Goes into the HTML below as it stands, so a default with < or & would have to be escaped
    // there.
    const std::string text = "Welcome to the stream — thanks for hanging out!";
    return overlayPage(
        overlayParam("text", "Ticker text", "text", text),
        std::string("html,body{overflow:hidden;background:transparent;}\n"
                    "body{") +
            kFont +
            "}\n"
            "#bar{box-sizing:border-box;height:100vh;background:rgba(10,10,18,.85);"
            "border-top:0.8vh solid rgba(247,37,133,.85);display:flex;align-items:center;"
            "overflow:hidden;}\n"
            "#txt{white-space:nowrap;font-size:52vh;line-height:100vh;font-weight:600;color:#fff;"
            "text-indent:100vw;animation:scroll 18s linear infinite;}\n"
            "@keyframes scroll{from{transform:translateX(0);}to{transform:translateX(-100%);}}\n",
        "<div id=\"bar\"><div id=\"txt\">" + text +
            "</div></div>\n"
            "<script>\n"
            "window.applyQuillmarrowConfig=function(c){"
            "if('text' in c)document.getElementById('txt').textContent=c.text;};\n"
            "</script>\n");
}

// The wheel turns by timed steps that set its transform, so that every step is a committed
// style change the overlay's periodic snapshots see (a CSS transition would not be).
std::string spinWheel() {
    // Put between double quotes in the script, so the apostrophe in "Chef's choice" is fine, but a
    // double quote or line break would need escaping. setOptions cuts at commas, trims and drops
    // empty pieces: "A, ,B" gives two options. With none left, the wheel is drawn as one unlabeled
    // slice. A config with new options redraws the wheel without spinning it. A duration of 0 or
    // one that is no number becomes 5 seconds, and others are raised to at least 2.
    const std::string options = "Pizza,Tacos,Sushi,Burgers,Salad,Chef's choice";
    // Slices run clockwise from the top, under the pointer, so the winner's middle has to be
    // turned back by its own angle. With 6 options, winner 2 and 5 seconds, the middle is at 2.5 /
    // 6 * 360 = 150 degrees and there are 6 turns: the target is 2160 + 360 - 150 = 2370, which is
    // 210 past full turns, and 150 + 210 = 360. Progress comes from the clock, so late timer ticks
    // don't lengthen a spin, and capping t at 1 ends it exactly on the target. A replay first
    // clears the running timer, or two would set the angle.
    return overlayPage(
        overlayParam("options", "Options (comma-separated)", "text", options) + "," +
            overlayParam("duration", "Spin seconds", "number", "5"),
        std::string("html,body{overflow:hidden;background:transparent;}\n"
                    "body{") +
            kFont +
            "}\n"
            "#wheel{position:absolute;left:50%;top:50%;width:92vh;height:92vh;"
            "margin:-46vh 0 0 -46vh;border-radius:50%;"
            "box-shadow:0 8px 40px rgba(0,0,0,.6),inset 0 0 0 10px rgba(255,255,255,.9);}\n"
            "#pointer{position:absolute;left:50%;top:1vh;width:0;height:0;margin-left:-2.2vh;"
            "border-left:2.2vh solid transparent;border-right:2.2vh solid transparent;"
            "border-top:3.6vh solid #fff;filter:drop-shadow(0 2px 4px rgba(0,0,0,.6));}\n"
            "#result{position:absolute;left:50%;top:50%;transform:translate(-50%,-50%);"
            "font-size:7vh;font-weight:800;color:#fff;background:rgba(10,10,18,.85);"
            "padding:2vh 4vh;border-radius:3vh;white-space:nowrap;opacity:0;"
            "transition:opacity .4s;}\n",
        "<canvas id=\"wheel\" width=\"1100\" height=\"1100\"></canvas>\n"
        "<div id=\"pointer\"></div>\n<div id=\"result\"></div>\n"
        "<script>\n"
        "var colors=['#f72585','#7209b7','#3a0ca3','#4361ee','#4cc9f0','#2ec4b6','#ff9f1c',"
        "'#e71d36'];\n"
        "var options=[];var spinSeconds=5;var angle=0;var timer=null;\n"
        "var wheel=document.getElementById('wheel');var result=document.getElementById('result');\n"
        "function setOptions(text){options=String(text).split(',').map(function(s){"
        "return s.trim();}).filter(function(s){return s.length>0;});}\n"
        "function draw(){var g=wheel.getContext('2d');var n=Math.max(1,options.length);\n"
        "g.clearRect(0,0,1100,1100);\n"
        "for(var i=0;i<n;i++){var a0=i/n*2*Math.PI-Math.PI/2;var a1=(i+1)/n*2*Math.PI-Math.PI/2;\n"
        "g.beginPath();g.moveTo(550,550);g.arc(550,550,530,a0,a1);g.closePath();\n"
        "g.fillStyle=colors[i%8];g.fill();\n"
        "g.save();g.translate(550,550);g.rotate((a0+a1)/2);g.textAlign='right';"
        "g.fillStyle='#fff';g.font='bold 52px -apple-system,Helvetica,sans-serif';"
        "g.shadowColor='rgba(0,0,0,.5)';g.shadowBlur=6;"
        "g.fillText((options[i]||'').slice(0,14),530-36,18);g.restore();}}\n"
        "function spin(){if(timer){clearInterval(timer);timer=null;}result.style.opacity=0;\n"
        "var n=Math.max(1,options.length);var winner=Math.floor(Math.random()*n);\n"
        "var duration=Math.max(2,spinSeconds);var turns=Math.max(3,Math.round(1.2*spinSeconds));\n"
        "var start=angle%360;var target=turns*360+360-((winner+0.5)/n)*360;\n"
        "var began=performance.now();\n"
        "timer=setInterval(function(){\n"
        "var t=Math.min(1,(performance.now()-began)/1000/duration);var eased=1-Math.pow(1-t,4);\n"
        "angle=start+(target-start)*eased;wheel.style.transform='rotate('+angle+'deg)';\n"
        "if(t>=1){clearInterval(timer);timer=null;\n"
        "result.textContent='\\u{1F389} '+(options[winner]||'');result.style.opacity=1;}},33);}\n"
        "window.applyQuillmarrowConfig=function(c){\n"
        "if('options' in c){setOptions(c.options);draw();}\n"
        "if('duration' in c){var d=Number(c.duration);spinSeconds=(!d||isNaN(d))?5:Math.max(2,d);}"
        "};\n"
        "window.quillmarrowReplay=spin;\n"
        "setOptions(" +
            std::string("\"") + options + "\"" +
            ");draw();setTimeout(spin,600);\n"
            "</script>\n");
}

}  // namespace

// Built on the first call and kept until the program ends, so references to rows stay valid. A new
// starter needs a row here, a larger array size and a case in overlayStarterPage.
const std::array<OverlayStarterInfo, 9>& overlayStarters() {
    static const std::array<OverlayStarterInfo, 9> starters{{
        {OverlayStarter::startingSoon, "Starting Soon (animated)", "Starting Soon"},
        {OverlayStarter::brb, "Be Right Back", "BRB"},
        {OverlayStarter::camFrame, "Camera Frame (neon)", "Camera Frame"},
        {OverlayStarter::ticker, "Scrolling Ticker", "Ticker"},
        {OverlayStarter::endCard, "End Card (thanks)", "End Card"},
        {OverlayStarter::countdown, "Countdown", "Countdown"},
        {OverlayStarter::lowerThird, "Lower Third", "Lower Third"},
        {OverlayStarter::spinWheel, "Spin Wheel (game)", "Spin Wheel"},
        {OverlayStarter::diceRoll, "Dice Roll (game)", "Dice Roll"},
    }};
    return starters;
}

// The search result is dereferenced without a test for end(), so each starter passed in must have
// a row in the list.
const OverlayStarterInfo& overlayStarterInfo(OverlayStarter starter) {
    const auto& starters = overlayStarters();
    return *std::find_if(
        starters.begin(), starters.end(),
        [starter](const OverlayStarterInfo& info) { return info.starter == starter; });
}

std::string overlayStarterPage(OverlayStarter starter) {
    // Without a default case, compilers can warn when an enumerator has no page.
    switch (starter) {
        case OverlayStarter::startingSoon:
            return startingSoon();
        case OverlayStarter::brb:
            return brb();
        case OverlayStarter::camFrame:
            return OverlayTemplates::cameraFrame("#f72585");
        case OverlayStarter::ticker:
            return ticker();
        case OverlayStarter::endCard:
            return OverlayTemplates::endCard("Thanks for Watching!", "see you next stream");
        case OverlayStarter::countdown:
            return OverlayTemplates::countdown(5, "Starting Soon");
        case OverlayStarter::lowerThird:
            return OverlayTemplates::lowerThird("Your Name", "Title / Role");
        case OverlayStarter::spinWheel:
            return spinWheel();
        case OverlayStarter::diceRoll:
            return OverlayTemplates::diceRoll(2);
    }
    // Reached only for a value that none of the cases names; the page is then an empty string.
    return {};
}

}  // namespace qm
