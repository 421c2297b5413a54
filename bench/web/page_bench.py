# SPDX-License-Identifier: GPL-3.0-or-later
"""The calculator page's figures, in one run: its transfer size (each of its files compressed as a
static host would send it, gzip -9), and in headless Chromium the time from navigation to the
first computed result and from a key event to every box updated. Each time comes with its
floor, measured the same way in the same run: navigation to a page of one line, and a key typed
into a bare input box, and each is given as its ratio to the floor. On a machine that other work
keeps busy the floors grow with the page's times; the ratio and page minus floor say what the
calculator itself costs."""

import gzip
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

import browser  # noqa: E402

LOADS = 15
KEYS = 200  # key events a case, half of them Backspace

# Each key's times, taken in the page (no webdriver round trip is in any of them), up to the end
# of the input event's listeners, by which the calculator has written every box: the page's
# listener is on the dialog's container, and this one, on the document, runs after it.
#   key:      from the key event's own time stamp (when the browser took the key from the
#             system), so with the wait for the page to be free;
#   dispatch: from the first keydown listener (on the window, capturing) to the same end: the
#             page's key handling, the browser's insertion of the character, the calculator;
#   frame:    from the time stamp to the end of the frame that shows the change (a message
#             posted from the next animation frame runs once that frame is drawn).
MEASURE_KEYS = """
window.isobergKeyTimes = {key: [], dispatch: [], frame: []};
const times = window.isobergKeyTimes;
let key = null;
window.addEventListener('keydown', (e) => {
  key = {stamp: e.timeStamp, dispatched: performance.now()};
}, true);
const drawn = new MessageChannel();
const waiting = [];
drawn.port1.onmessage = () => { times.frame.push(performance.now() - waiting.shift()); };
document.addEventListener('input', () => {
  if (key === null) {
    return;
  }
  const now = performance.now();
  times.key.push(now - key.stamp);
  times.dispatch.push(now - key.dispatched);
  waiting.push(key.stamp);
  requestAnimationFrame(() => drawn.port2.postMessage(null));
  key = null;
});
"""


CALCULATOR_FILES = ["index.html", "isoberg-web.css", "isoberg-web.js"]


def transfer_size(files=CALCULATOR_FILES):
    sizes = {}
    for name in files:
        with open(os.path.join(browser.WEB_DIR, name), "rb") as f:
            data = f.read()
        sizes[name] = (len(data), len(gzip.compress(data, compresslevel=9, mtime=0)))
    return sizes


FLOOR_PAGE = """<!DOCTYPE html><html><body><p id="calculator" data-ready="true">floor</p>
<input id="floor"><script>performance.mark('isoberg-first-result')</script></body></html>"""


# In every document from its start: the end of the first frame drawn once the page is ready
# (its calculator element has data-ready), the first result as the user sees it.
MEASURE_FIRST_FRAME = """
const drawn = new MessageChannel();
drawn.port1.onmessage = () => { window.isobergFirstFrame = performance.now(); };
const watch = new MutationObserver(() => {
  const page = document.getElementById('calculator');
  if (page && page.dataset.ready === 'true') {
    watch.disconnect();
    requestAnimationFrame(() => drawn.port2.postMessage(null));
  }
});
watch.observe(document, {subtree: true, childList: true, attributes: true});
"""


def first_result_times(driver, url):
    """Navigation to the first result computed (the page's user timing mark) and to the end of
    the frame that first shows it, for each load."""
    computed, drawn = [], []
    for _ in range(LOADS):
        driver.get("about:blank")
        driver.get(url)
        browser.wait_ready(driver)
        computed.append(driver.execute_script(
            "return performance.getEntriesByName('isoberg-first-result')[0].startTime"))
        drawn.append(driver.execute_async_script("""
            const done = arguments[0];
            const check = () => window.isobergFirstFrame ? done(window.isobergFirstFrame)
                                                         : setTimeout(check, 5);
            check();"""))
    return statistics.median(computed), statistics.median(drawn)


def key_times(driver, url, start, box_id="IDC_PRESSURE"):
    driver.get("about:blank")
    driver.get(url)
    browser.wait_ready(driver)
    box = driver.find_element(By.ID, box_id)
    box.click()
    box.send_keys(Keys.CONTROL, "a")
    box.send_keys(start)
    driver.execute_script(MEASURE_KEYS)
    for _ in range(KEYS // 2):
        box.send_keys("5", Keys.BACKSPACE)
    # The last frames drawn.
    driver.execute_async_script("requestAnimationFrame(() => setTimeout(arguments[0], 50))")
    return {kind: sorted(times)
            for kind, times in driver.execute_script("return window.isobergKeyTimes").items()}


# The calculator's own share of a key: the page's edit call for the Pressure box (the handler,
# every box written), without the browser's key event around it. A page's clock ticks in
# 0.1 ms, so the calls are timed together.
HANDLER_ALONE = """
const box = document.getElementById('IDC_PRESSURE');
const index = Number(box.dataset.index);
const start = performance.now();
for (let k = 0; k < arguments[0]; k++) {
  const text = k % 2 ? arguments[1] : arguments[1] + '5';
  box.value = text;
  Module.dialogEdited(index, text, text.length);
}
return (performance.now() - start) / arguments[0];
"""


def handler_time(driver, url, start):
    driver.get("about:blank")
    driver.get(url)
    browser.wait_ready(driver)
    return driver.execute_script(HANDLER_ALONE, KEYS, start)


def verdict(value, goal):
    return "met" if value < goal else "MISSED"


def main():
    sizes = transfer_size()
    total = sum(compressed for _, compressed in sizes.values())
    print("transfer size (gzip -9)")
    for name, (raw, compressed) in sizes.items():
        print("  %-18s %8.1f kB  (%.1f kB as stored)" % (name, compressed / 1000, raw / 1000))
    print("  %-18s %8.1f kB   goal < 400 kB: %s" % ("total", total / 1000,
                                                    verdict(total, 400_000)))
    floor_dir = tempfile.mkdtemp(prefix="isoberg-floor-")
    with open(os.path.join(floor_dir, "index.html"), "w", encoding="utf-8") as f:
        f.write(FLOOR_PAGE)
    server = browser.PageServer()
    floor_server = browser.PageServer(floor_dir)
    driver = browser.start_chromium()
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                               {"source": MEASURE_FIRST_FRAME})
        loads = first_result_times(driver, server.url)
        floors = first_result_times(driver, floor_server.url)
        for what, load, floor, goal in (("computed", loads[0], floors[0], 300),
                                        ("drawn", loads[1], floors[1], None)):
            print("navigation to first result %s, median of %d loads: %.0f ms (floor %.0f ms;"
                  " ratio %.2fx, page minus floor %.0f ms)%s"
                  % (what, LOADS, load, floor, load / floor, load - floor,
                     "   goal < 300 ms: " + verdict(load, goal) if goal else ""))
        floor_keys = key_times(driver, floor_server.url, "10", "floor")
        for label, start in (("typical (Birch-Murnaghan 3rd, a pressure)", "10"),
                             ("worst (a pressure no volume has: the search's every step)", "-20")):
            times = key_times(driver, server.url, start)
            print("key to boxes updated, %s, %d keys:" % (label, len(times["key"])))
            for kind, what in (("key", "from the key's time stamp"),
                               ("dispatch", "from the keydown dispatch"),
                               ("frame", "to the frame drawn")):
                median = statistics.median(times[kind])
                floor_median = statistics.median(floor_keys[kind])
                goal = ("   goal < 2 ms typical: " + verdict(median, 2)
                        if kind == "key" and start == "10" else "")
                print("  %-26s median %5.2f ms, p90 %5.2f (floor %5.2f ms; ratio %.2fx)%s"
                      % (what, median, times[kind][int(len(times[kind]) * 0.9)], floor_median,
                         median / floor_median, goal))
            print("  the calculator's share alone (its edit call, mean of %d): %.3f ms"
                  % (KEYS, handler_time(driver, server.url, start)))
    finally:
        browser.stop_chromium(driver)
        server.stop()
        floor_server.stop()
        shutil.rmtree(floor_dir, ignore_errors=True)

if __name__ == "__main__":
    main()
