# SPDX-License-Identifier: GPL-3.0-or-later
"""The fit page's figures, in one run: its transfer size with its plotting library (every file
gzip -9, as a static host sends it), and in headless Chromium the time from the MgO P-V-T data
pasted to the first drawn fit, and from a changed choice to the redrawn fit. Each time comes
with its floor, measured the same way in the same run: the same paste into a bare text box, and
the page's plots drawn again from the fit on screen (no fit); with the ratio to the floor and
the page minus the floor, what the fit itself costs."""

import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))

from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

import browser  # noqa: E402
from page_bench import transfer_size, verdict  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MGO_PVT = os.path.join(ROOT, "tests", "fit", "data", "MgO_Dewaele2000_PVT.csv")
FIT_FILES = ["fit.html", "fit-page.css", "fit-page.js", "isoberg-web-fit.js",
             "d3/d3.min.js"]
PASTES = 15
CHANGES = 40

# From the paste to the page's word that the plots of the fit are drawn and painted; the page's
# work runs inside, so no webdriver round trip is timed.
PASTE = """
const done = arguments[arguments.length - 1];
const box = document.getElementById(arguments[1]);
const start = performance.now();
document.addEventListener(arguments[2], () => done(performance.now() - start), {once: true});
box.value = arguments[0];
box.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}));
"""

# A choice changed by the page's own control, to the fit redrawn.
CHANGE = """
const done = arguments[arguments.length - 1];
const select = document.getElementById(arguments[0]);
const start = performance.now();
document.addEventListener('isoberg-fit-drawn', () => done(performance.now() - start),
                          {once: true});
select.value = arguments[1];
select.dispatchEvent(new Event('change'));
"""

# The floor of a paste: a bare box whose input event paints the next frame and says so.
FLOOR_PAGE = """<!DOCTYPE html><html><body><textarea id="floor"></textarea><script>
document.getElementById('floor').addEventListener('input', () => {
  requestAnimationFrame(() => setTimeout(() => {
    document.dispatchEvent(new CustomEvent('floor-drawn'));
  }));
});
document.body.dataset.ready = 'true';
</script></body></html>"""

# The floor of a redraw: the page's plots drawn again from the fit on screen, without fitting,
# to the frame painted.
PLOTS_ALONE = """
const done = arguments[arguments.length - 1];
const start = performance.now();
isobergFitPage.redraw();
requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
"""


def open_page(driver, url, ready="return document.body.dataset.ready === 'true'"):
    driver.get("about:blank")
    driver.get(url)
    WebDriverWait(driver, 20).until(lambda d: d.execute_script(ready))


def paste_times(driver, url, box, event, text, count=PASTES):
    times = []
    for _ in range(count):
        open_page(driver, url)
        # The page's choices for the data: the Mie-Grueneisen-Debye model in its units, theta0
        # held at 773 K.
        if box == "fit-data":
            driver.execute_script("localStorage.clear()")
            open_page(driver, url)
            for id_, value in (("fit-thermal", "mgd"), ("fit-volume-unit", "A3")):
                Select(driver.find_element(By.ID, id_)).select_by_value(value)
            for id_, value in (("fit-natoms", "2"), ("fit-z", "4"), ("fit-start-theta0", "773")):
                driver.find_element(By.ID, id_).send_keys(value)
            driver.find_element(By.ID, "fit-refine-theta0").click()
        times.append(driver.execute_async_script(PASTE, text, box, event))
    return times


def change_times(driver):
    """A choice changed to and fro: the order, then the form, then the weighting."""
    times = {}
    for id_, values in (("fit-order", ("4", "3")), ("fit-eos", ("vinet", "birch-murnaghan")),
                        ("fit-weights", ("none", "sigma"))):
        times[id_] = [driver.execute_async_script(CHANGE, id_, values[k % 2])
                      for k in range(CHANGES)]
    return times


def main():
    sizes = transfer_size(FIT_FILES)
    total = sum(compressed for _, compressed in sizes.values())
    print("fit page transfer size (gzip -9)")
    for name, (raw, compressed) in sizes.items():
        print("  %-28s %8.1f kB  (%.1f kB as stored)" % (name, compressed / 1000, raw / 1000))
    print("  %-28s %8.1f kB   goal < 800 kB: %s" % ("total", total / 1000,
                                                    verdict(total, 800_000)))
    with open(MGO_PVT, encoding="utf-8") as f:
        text = f.read()
    floor_dir = tempfile.mkdtemp(prefix="isoberg-floor-")
    with open(os.path.join(floor_dir, "index.html"), "w", encoding="utf-8") as f:
        f.write(FLOOR_PAGE)
    server = browser.PageServer()
    floor_server = browser.PageServer(floor_dir)
    driver = browser.start_chromium(width=1400, height=1000)
    try:
        pasted = paste_times(driver, server.url + "fit.html", "fit-data", "isoberg-fit-drawn", text)
        floor = paste_times(driver, floor_server.url, "floor", "floor-drawn", text)
        median, floor_median = statistics.median(pasted), statistics.median(floor)
        print("MgO P-V-T pasted to the first drawn fit (mgd), median of %d: %.1f ms (floor, a "
              "bare box, %.1f ms; ratio %.1fx, page minus floor %.1f ms)   goal < 150 ms: %s"
              % (PASTES, median, floor_median, median / floor_median, median - floor_median,
                 verdict(median, 150)))
        paste_times(driver, server.url + "fit.html", "fit-data", "isoberg-fit-drawn", text, 1)
        plots = [driver.execute_async_script(PLOTS_ALONE) for _ in range(CHANGES)]
        plots_median = statistics.median(plots)
        changes = change_times(driver)
        for id_, times in changes.items():
            times.sort()
            change_median = statistics.median(times)
            print("%-12s changed to the redrawn fit, median of %d: %.1f ms, p90 %.1f (floor, "
                  "the plots redrawn alone, %.1f ms; ratio %.2fx, page minus floor %.1f ms)   "
                  "goal < 30 ms typical: %s"
                  % (id_, len(times), change_median, times[int(len(times) * 0.9)], plots_median,
                     change_median / plots_median, change_median - plots_median,
                     verdict(change_median, 30)))
        # The fit alone, without the plots: the command's run in the WebAssembly.
        fit_alone = driver.execute_script("""
            const data = document.getElementById('fit-data').value;
            const args = JSON.stringify(['--thermal', 'mgd', '--natoms', '2', '--z', '4',
                                         '--volume-unit', 'A3', '--format', 'json']);
            const start = performance.now();
            for (let k = 0; k < 20; k++) Module.runFit(args, data);
            return (performance.now() - start) / 20;""")
        print("the fit alone (isoberg-fit's command in the page, mgd on MgO P-V-T), mean of 20: "
              "%.1f ms" % fit_alone)
    finally:
        browser.stop_chromium(driver)
        server.stop()
        floor_server.stop()
        shutil.rmtree(floor_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
