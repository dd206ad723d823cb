#!/usr/bin/env python3
"""Opens a page in Debian's headless Chromium over the DevTools protocol
(on a pipe, no port) and prints what the page did as one JSON object:
console errors, script exceptions, requests that left the page's file, the
values of the expressions given, and, with --screenshot, how much of the
screenshot is not white.

browse.py PAGE [--eval EXPR]... [--click SELECTOR]... [--screenshot PNG]
          [--print-width PX]
"""
import argparse
import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def find_browser():
    for name in ("chromium-headless-shell", "chromium"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("browse.py: neither chromium-headless-shell nor chromium is on PATH "
             "(scripts/deps installs it)")


class Browser:
    def __init__(self, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [find_browser(), "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--remote-debugging-pipe",
                "--user-data-dir=" + profile, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")

        def pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(args, preexec_fn=pipes, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for(self, method, wanted=lambda params: True):
        """The first event of `method` whose params are `wanted`, among those
        read already or still to come."""
        def matches(event):
            return event.get("method") == method and wanted(event.get("params", {}))

        for i, event in enumerate(self.events):
            if matches(event):
                del self.events[i]
                return event
        while True:
            event = self.read()
            if matches(event):
                return event
            self.events.append(event)

    def close(self):
        try:
            self.send("Browser.close")
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def png_pixels(data):
    """The width, height and rows of RGB(A) bytes of an 8-bit PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert depth == 8 and colour in (2, 6), (depth, colour)
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, step, rows


def ink(png):
    """The share of pixels that are not white, and how many colours there are."""
    width, height, step, rows = png_pixels(png)
    inked, colours = 0, set()
    for line in rows:
        for x in range(0, width * step, step):
            pixel = line[x:x + 3]
            colours.add(pixel)
            if pixel != b"\xff\xff\xff":
                inked += 1
    return inked / (width * height), len(colours)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("--eval", action="append", default=[])
    parser.add_argument("--click", action="append", default=[])
    parser.add_argument("--screenshot")
    parser.add_argument("--print-width", type=int)
    options = parser.parse_args()
    url = pathlib.Path(options.page).resolve().as_uri()

    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(profile)
        try:
            target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.send("Target.attachToTarget",
                                   {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Page", "Runtime", "Log", "Network"):
                browser.send(domain + ".enable", session=session)
            browser.send("Page.setLifecycleEventsEnabled", {"enabled": True}, session)
            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 1200, "height": 900, "deviceScaleFactor": 1,
                          "mobile": False}, session)
            navigated = browser.send("Page.navigate", {"url": url}, session)
            if navigated.get("errorText"):
                raise RuntimeError(f"{url}: {navigated['errorText']}")
            # The load of this page, not that of the blank page the target
            # opened with, whose load event may come after Page.enable on a
            # busy machine (and the page's script would then not have run).
            loader = navigated["loaderId"]
            browser.wait_for("Page.lifecycleEvent", lambda params: params.get("name") == "load"
                             and params.get("loaderId") == loader)

            def evaluate(expression):
                reply = browser.send("Runtime.evaluate",
                                     {"expression": expression, "returnByValue": True,
                                      "awaitPromise": True}, session)
                if "exceptionDetails" in reply:
                    return {"exception": reply["exceptionDetails"].get("text", "")}
                return reply["result"].get("value")

            out = {"values": [], "clicked": []}
            for selector in options.click:
                out["clicked"].append(evaluate(
                    "(function(){var e=document.querySelector(%s);"
                    "if(!e)return false;e.click();return true;})()" % json.dumps(selector)))
            for expression in options.eval:
                out["values"].append(evaluate(expression))
            if options.screenshot:
                shot = browser.send("Page.captureScreenshot", {"format": "png"}, session)
                import base64
                png = base64.b64decode(shot["data"])
                pathlib.Path(options.screenshot).write_bytes(png)
                out["ink"], out["colours"] = ink(png)
            if options.print_width:
                browser.send("Emulation.setEmulatedMedia", {"media": "print"}, session)
                browser.send("Emulation.setDeviceMetricsOverride",
                             {"width": options.print_width, "height": 1000,
                              "deviceScaleFactor": 1, "mobile": False}, session)
                out["print_overflow"] = evaluate(
                    "(function(){var w=document.documentElement.clientWidth,over=[];"
                    "document.querySelectorAll('table,svg').forEach(function(e){"
                    "var r=e.getBoundingClientRect();if(r.right>w+0.5||e.scrollWidth>"
                    "e.clientWidth+1)over.push((e.id||e.tagName)+' '+Math.round(r.right));});"
                    "if(document.documentElement.scrollWidth>w)over.push('page '+"
                    "document.documentElement.scrollWidth);return over;})()")
                pdf = browser.send("Page.printToPDF", {"paperWidth": 8.27, "paperHeight": 11.69},
                                   session)
                out["pdf_bytes"] = len(pdf.get("data", "")) * 3 // 4
            # Whatever the page told while it was open.
            browser.send("Runtime.evaluate", {"expression": "0"}, session)
            errors, requests = [], []
            for event in browser.events:
                method, params = event.get("method"), event.get("params", {})
                if method == "Runtime.consoleAPICalled" and params.get("type") in ("error",
                                                                                     "assert"):
                    errors.append(" ".join(str(a.get("value", a.get("description", "")))
                                           for a in params.get("args", [])))
                elif method == "Runtime.exceptionThrown":
                    details = params.get("exceptionDetails", {})
                    errors.append(details.get("exception", {}).get("description",
                                                                   details.get("text", "")))
                elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                    errors.append(params["entry"].get("text", ""))
                elif method == "Network.requestWillBeSent":
                    if params["request"]["url"] != url:
                        requests.append(params["request"]["url"])
            out["errors"], out["requests"] = errors, requests
        finally:
            browser.close()
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
