# SPDX-License-Identifier: GPL-3.0-or-later
"""The calculator page's figures, in one run: its transfer size (every file compressed as a
static host would send it, gzip -9), and in headless Chromium the time from navigation to the
first computed result and from a key event to every box updated. Each time comes with its
floor, measured the same way in the same run: navigation to a page of one line, and a key typed
into a bare input box. On a machine that other work keeps busy the floors grow with the page's
times, and page minus floor is what the calculator itself costs."""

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

# Each key's time: from the key event's own time stamp to the end of the input event's
# listeners, by which the calculator has written every box. The page's listener is on the
# dialog's container; this one, on the document, runs after it.
MEASURE_KEYS = """
window.isobergKeyTimes = [];
let down = null;
document.addEventListener('keydown', (e) => { down = e.timeStamp; }, true);
document.addEventListener('input', () => {
  if (down !== null) { window.isobergKeyTimes.push(performance.now() - down); down = null; }
});
"""


def transfer_size():
    files = sorted(f for f in os.listdir(browser.WEB_DIR)
                   if f.endswith((".html", ".css", ".js", ".wasm")))
    sizes = {}
    for name in files:
        with open(os.path.join(browser.WEB_DIR, name), "rb") as f:
            data = f.read()
        sizes[name] = (len(data), len(gzip.compress(data, compresslevel=9, mtime=0)))
    return sizes


FLOOR_PAGE = """<!DOCTYPE html><html><body><p id="calculator" data-ready="true">floor</p>
<input id="floor"><script>performance.mark('isoberg-first-result')</script></body></html>"""


def first_result_times(driver, url):
    times = []
    for _ in range(LOADS):
        driver.get("about:blank")
        driver.get(url)
        browser.wait_ready(driver)
        times.append(driver.execute_script(
            "return performance.getEntriesByName('isoberg-first-result')[0].startTime"))
    return times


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
    return driver.execute_script("return window.isobergKeyTimes")


# The calculator's own share of a key: the page's edit call for the Pressure box (the handler,
# every box written, the links updated), without the browser's key event around it.
HANDLER_ALONE = """
const box = document.getElementById('IDC_PRESSURE');
const index = Number(box.dataset.index);
const times = [];
for (let k = 0; k < arguments[0]; k++) {
  const text = k % 2 ? arguments[1] : arguments[1] + '5';
  box.value = text;
  const start = performance.now();
  Module.dialogEdited(index, text, text.length);
  times.push(performance.now() - start);
}
return times;
"""


def handler_times(driver, url, start):
    driver.get("about:blank")
    driver.get(url)
    browser.wait_ready(driver)
    return sorted(driver.execute_script(HANDLER_ALONE, KEYS, start))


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
        loads = statistics.median(first_result_times(driver, server.url))
        floor = statistics.median(first_result_times(driver, floor_server.url))
        print("navigation to first result, median of %d loads: %.0f ms (floor %.0f ms, page"
              " minus floor %.0f ms)   goal < 300 ms: %s" % (LOADS, loads, floor, loads - floor,
                                                          verdict(loads, 300)))
        floor_keys = statistics.median(key_times(driver, floor_server.url, "10", "floor"))
        for label, start in (("typical (Birch-Murnaghan 3rd, a pressure)", "10"),
                             ("worst (a pressure no volume has: the search's every step)", "-20")):
            times = sorted(key_times(driver, server.url, start))
            median = statistics.median(times)
            print("key to boxes updated, %s, %d keys: median %.2f ms, p90 %.2f (floor %.2f ms,"
                  " page minus floor %.2f ms)   goal < 2 ms typical: %s"
                  % (label, len(times), median, times[int(len(times) * 0.9)], floor_keys,
                     median - floor_keys, verdict(median, 2)))
            alone = handler_times(driver, server.url, start)
            print("  the calculator's share alone (its edit call, %d calls): median %.2f ms,"
                  " p90 %.2f" % (len(alone), statistics.median(alone),
                                 alone[int(len(alone) * 0.9)]))
    finally:
        browser.stop_chromium(driver)
        server.stop()
        floor_server.stop()
        shutil.rmtree(floor_dir, ignore_errors=True)

if __name__ == "__main__":
    main()
