#include "backend/front_page.h"

QByteArray FrontPageHtml() {
  // The page tells the back end it started (which publishes interface-start-up to
  // the status clients of its vmsId), then shows the back end's state as the back
  // end sends it (an event stream: the page polls nothing while nothing changes).
  // Both requests carry the status token, which the program's browser adds to
  // every request to the back end; the page itself holds no secret.
  return R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Omnel Config Tool</title>
<style>
body { font-family: sans-serif; margin: 32px; background: #f4f6f9; color: #1d2733; }
h1 { font-size: 22px; margin: 0 0 16px; }
section { background: #fff; border-radius: 6px; padding: 16px 20px; margin-bottom: 16px;
          box-shadow: 0 1px 3px rgba(0,0,0,.12); }
h2 { font-size: 15px; margin: 0 0 8px; color: #3a5a80; }
code { background: #eef1f5; padding: 1px 4px; border-radius: 3px; }
</style>
</head>
<body>
<h1 id="title">Omnel Config Tool &mdash; local back end</h1>
<section><h2>Device search range</h2><div id="range">loading&hellip;</div></section>
<section><h2>Status</h2><div id="status">loading&hellip;</div></section>
<script>
function param(name) {
  var hash = window.location.hash || "";
  var q = hash.indexOf("?");
  if (q < 0) return "";
  var parts = hash.substring(q + 1).split("&");
  for (var i = 0; i < parts.length; i++) {
    var kv = parts[i].split("=");
    if (kv[0] === name) return decodeURIComponent(kv[1] || "");
  }
  return "";
}
function text(id, value) { document.getElementById(id).textContent = value; }
function show(s) {
  text("range", s.isDefault ? "Default (whole local network)" :
       (s.segments.length ? s.segments.join(", ") : "no ranges"));
  text("status", "status clients: " + s.statusClients +
       "; subscriptions: " + (s.subscriptions.join(", ") || "none") +
       "; last publication: " + (s.lastPublished || "none") +
       "; last window notice: " + (s.lastForward || "none"));
}
var vmsId = param("vmsId");
if (/^[A-Za-z0-9_-]{1,64}$/.test(vmsId)) {
  fetch("/api/app/vms/" + vmsId + "/started", { method: "POST" });
}
// The browser opens the stream again by itself when the back end went away.
var events = new EventSource("/api/app/state/events");
events.onmessage = function (e) { show(JSON.parse(e.data)); };
events.onerror = function () { text("status", "back end unreachable"); };
</script>
</body>
</html>
)html";
}
