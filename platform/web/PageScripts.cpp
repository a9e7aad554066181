#include "platform/web/PageScripts.h"

namespace platform::web::scripts {

// Before every document, as its first listener (the page's own cannot stop
// it): a link to another program's address (mail, files, a scheme of its
// own) opens nothing; a call, a mail or a message goes on, for the engine to
// tell of it (the view hands it to the system). New windows are held by the
// engine (Transport).
const char* const kBeforeDocument = R"JS((function(){
  window.addEventListener('click', function(e){
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (a && !/^(https?|about|javascript|tel|mailto|sms):$/.test(a.protocol)) e.preventDefault();
  }, true);
})())JS";

// The page's title, address, text, and where its texts and links are in the view's points.
const char* const kPageInfo = R"JS((function(){
  var vv = window.visualViewport || {offsetLeft:0, offsetTop:0, scale:1, width:innerWidth, height:innerHeight};
  var out = [];
  function add(el, text, link){
    text = (text || '').replace(/\s+/g, ' ').trim(); if (!text) return;
    var r = el.getBoundingClientRect(); if (r.width <= 0 || r.height <= 0) return;
    var x = (r.left - vv.offsetLeft) * vv.scale, y = (r.top - vv.offsetTop) * vv.scale;
    var w = r.width * vv.scale, h = r.height * vv.scale;
    if (x + w <= 0 || y + h <= 0 || x >= vv.width * vv.scale || y >= vv.height * vv.scale) return;
    out.push({t: text.slice(0, 500), x: x, y: y, w: w, h: h, l: link});
  }
  var links = document.querySelectorAll('a[href]');
  for (var i = 0; i < links.length && out.length < 400; i++) add(links[i], links[i].innerText, true);
  var root = document.body || document.documentElement;
  if (root) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT), seen = new Set();
    for (var n; (n = walker.nextNode()) && out.length < 800;) {
      var el = n.parentElement;
      if (!el || seen.has(el) || !n.nodeValue.trim() || el.closest('a[href],script,style,noscript,template')) continue;
      seen.add(el);
      var s = getComputedStyle(el); if (s.visibility === 'hidden' || s.display === 'none') continue;
      add(el, el.innerText, false);
    }
  }
  // A title longer than any bar shows is cut here, whole characters only, before anything lays it out.
  var title = document.title;
  if (title.length > 1000) { title = title.slice(0, 1000); if (/[\uD800-\uDBFF]$/.test(title)) title = title.slice(0, -1); }
  return JSON.stringify({title: title, url: location.href, scale: vv.scale, left: vv.offsetLeft, top: vv.offsetTop,
                         text: (document.body ? document.body.innerText : '').slice(0, 20000), items: out});
})())JS";

const char* const kRoundTrip = "0";

}  // namespace platform::web::scripts
