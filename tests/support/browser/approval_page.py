"""Drives an approval page in headless Chromium, as a client would use it, and reports what it saw.

Run by Debian's python (/usr/bin/python3, which has python3-selenium). The page folder is opened
either as file:// or from an HTTP server on 127.0.0.1 that this script runs itself and stops. The
report (JSON) goes to --out: console messages, every URL the page requested, the rows of the track
table, the player's positions after each action, the approval text composed from --approver and
--remarks, and (over HTTP) the SHA-256 of the disc as decodeAudioData gives it, rounded back to
16-bit little-endian samples.
"""

import argparse
import functools
import http.server
import json
import os
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

requested_paths = []


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *unused):
        requested_paths.append(self.path)


def start_server(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--autoplay-policy=no-user-gesture-required", "--mute-audio", "--window-size=1400,1000",
                     "--no-first-run", "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-default-apps", "--user-data-dir=" + profile]:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for(driver, script, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        if driver.execute_script(script):
            return True
        time.sleep(0.05)
    return False


def position(driver):
    return driver.execute_script(
        "const a = document.getElementById('audio');"
        "return {time: a.currentTime, paused: a.paused, track: document.getElementById('track-number').textContent,"
        " trackTime: document.getElementById('track-time').textContent};")


def wait_seeked(driver, since=None):
    """The position once the player has moved; with the time the action was taken, also how long
    ago that was, as the player may have played on that long on a busy machine."""
    wait_for(driver, "const a = document.getElementById('audio'); return !a.seeking && a.readyState >= 2;")
    result = position(driver)
    if since is not None:
        result["lag"] = time.time() - since
    return result


def key(driver, name):
    driver.execute_script(
        "document.dispatchEvent(new KeyboardEvent('keydown', {key: arguments[0], bubbles: true}));", name)


DECODE = """
const done = arguments[arguments.length - 1];
fetch('master.flac').then(r => r.arrayBuffer()).then(bytes =>
  new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes)).then(async buffer => {
    const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    const out = new Int16Array(buffer.length * 2);
    // Chromium scales 16-bit samples asymmetrically (negative by 1/32768, positive by 1/32767).
    const toInt = x => Math.max(-32768, Math.min(32767, Math.round(x < 0 ? x * 32768 : x * 32767)));
    for (let i = 0; i < buffer.length; ++i) { out[2 * i] = toInt(left[i]); out[2 * i + 1] = toInt(right[i]); }
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', out.buffer));
    done({sha256: Array.from(digest).map(b => b.toString(16).padStart(2, '0')).join(''),
          samples: buffer.length, channels: buffer.numberOfChannels, rate: buffer.sampleRate});
  }).catch(e => done({error: String(e)}));
"""


def play_through(driver, args, report):
    tracks = driver.execute_script("return JSON.parse(document.getElementById('master-data').textContent).tracks")
    steps = report["steps"]

    # A click on a track's row plays it from its start.
    rows = driver.find_elements(By.CSS_SELECTOR, "#tracks tbody tr")
    target = min(1, len(tracks) - 1)
    since = time.time()
    rows[target].find_element(By.CSS_SELECTOR, "td.title, td .title").click()
    steps["clickedRow"] = wait_seeked(driver, since)
    time.sleep(1.2)
    steps["afterPlaying"] = position(driver)

    # Across the boundary into the last track (its first row): a second before it, then the times on
    # the way.
    last = tracks[-1]
    driver.execute_script("const a = document.getElementById('audio'); a.currentTime = arguments[0]; a.play();",
                          last["pauseSeconds"] - 1.0)
    wait_seeked(driver)
    crossing = []
    end = time.time() + 2.5
    while time.time() < end:
        crossing.append(dict(position(driver), wall=time.time()))
        time.sleep(0.1)
    steps["crossing"] = crossing

    # Keys: a number, then right and left, then space.
    since = time.time()
    key(driver, "1")
    steps["key1"] = wait_seeked(driver, since)
    since = time.time()
    key(driver, "ArrowRight")
    steps["keyRight"] = wait_seeked(driver, since)
    if args.track_keys:
        since = time.time()
        for digit in args.track_keys:
            key(driver, digit)
        steps["typedTrack"] = wait_seeked(driver, since)
    key(driver, " ")
    time.sleep(0.3)
    steps["keySpace"] = position(driver)

    # A click into the overview: the middle of the disc.
    box = driver.find_element(By.ID, "overview-box")
    driver.execute_script(
        "const b = arguments[0].getBoundingClientRect();"
        "arguments[0].dispatchEvent(new MouseEvent('click', {clientX: b.left + b.width / 2, clientY: b.top + 5, bubbles: true}));",
        box)
    steps["overviewMiddle"] = wait_seeked(driver)


def approve(driver, args, report):
    driver.find_element(By.ID, "approver").send_keys(args.approver)
    driver.find_element(By.ID, "remarks").send_keys(args.remarks)
    report["approvalText"] = driver.find_element(By.ID, "approval-text").get_property("value")
    report["mailto"] = driver.find_element(By.ID, "mail").get_attribute("href")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--mode", choices=["file", "http"], required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--approver", default="")
    parser.add_argument("--remarks", default="")
    parser.add_argument("--play", action="store_true")
    parser.add_argument("--decode", action="store_true")
    parser.add_argument("--track-keys", default="")
    args = parser.parse_args()

    folder = os.path.abspath(args.folder)
    server = start_server(folder) if args.mode == "http" else None
    base = "http://127.0.0.1:%d/" % server.server_address[1] if server else "file://" + folder + "/"
    report = {"base": base, "steps": {}}

    with tempfile.TemporaryDirectory() as profile:
        driver = browser(profile)
        try:
            driver.get(base + "index.html")
            report["imageLoaded"] = wait_for(
                driver, "return document.readyState === 'complete' && document.getElementById('audio').readyState >= 1;")
            report["title"] = driver.title
            report["heading"] = driver.find_element(By.ID, "disc-title").text
            report["facts"] = driver.find_element(By.ID, "facts").text
            report["checksums"] = driver.find_element(By.ID, "checksums").text
            report["rows"] = [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")]
                              for row in driver.find_elements(By.CSS_SELECTOR, "#tracks tbody tr")]
            if args.play:
                play_through(driver, args, report)
            if args.decode:
                driver.set_script_timeout(120)
                report["decoded"] = driver.execute_async_script(DECODE)
            if args.approver:
                approve(driver, args, report)
            report["console"] = [entry["message"] for entry in driver.get_log("browser")]
            # What the page asked for (the browser's own pages are not the page's business).
            urls = []
            for entry in driver.get_log("performance"):
                message = json.loads(entry["message"])["message"]
                params = message.get("params", {})
                if message["method"] == "Network.requestWillBeSent" and params.get("documentURL", "").startswith(base):
                    urls.append(params["request"]["url"])
            report["requests"] = urls
        finally:
            driver.quit()
    if server:
        server.shutdown()
        report["served"] = requested_paths

    with open(args.out, "w") as out:
        json.dump(report, out, indent=1)


if __name__ == "__main__":
    main()
