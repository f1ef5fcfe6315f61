#!/usr/bin/python3
"""The browser edition in headless Chromium, served on 127.0.0.1 from here.

web_test.py PAGE_FOLDER REFERENCE DATA_FOLDER: PAGE_FOLDER holds
quarvel2002.html, REFERENCE is qv_web_reference (the same race on the native
virtual host) and DATA_FOLDER the native build's run folder. Prints each
check, then "N passed, N failed"; the exit status is 1 when any failed."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

PAGE = "quarvel2002.html"
# The scripted race: (race frame, code, key, down): at the end of that frame
# the key goes down or up. Up held from the first frame, a left bend, a brake,
# then Esc ends the race.
SCRIPT = [
    (1, "ArrowUp", "ArrowUp", True),
    (140, "ArrowLeft", "ArrowLeft", True),
    (190, "ArrowLeft", "ArrowLeft", False),
    (260, "ArrowUp", "ArrowUp", False),
    (261, "ArrowDown", "ArrowDown", True),
    (300, "ArrowDown", "ArrowDown", False),
    (330, "Escape", "Escape", True),
]
CANVAS_HASH = """(() => {
  const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
  let h = 2166136261;
  for (let i = 0; i < d.length; i += 4) h = Math.imul(h ^ (d[i] | d[i + 1] << 8 | d[i + 2] << 16), 16777619);
  return h >>> 0;
})()"""


class Run:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok    {name}")
        else:
            self.failed += 1
            print(f"FAIL  {name}{': ' + detail if detail else ''}")


def tap(b, code, down=True):
    b.key(code, down)


def test_race(run, b, server, downloads):
    start = time.monotonic()
    b.open(server.url(PAGE + "?skip-intro"))
    first = b.wait_for("typeof qv !== 'undefined' && qv.frames > 0 && qv.state !== null", 30)
    run.check("the first frame appears", bool(first))
    if not first:
        return
    load = b.eval("qv.firstFrameAt")
    print(f"      first frame {load:.0f} ms after the page's start "
          f"({(time.monotonic() - start) * 1000:.0f} ms with the browser's loading)")
    # The first key starts the sound; X does nothing in the race, so the car
    # stands and the engine's standstill tone plays on every frame.
    b.key("KeyX", True)
    b.key("KeyX", False)
    running = b.wait_for("qv.audio && qv.audio.ctx.state === 'running' && qv.audio.played > 0", 10)
    run.check("the sound context runs and plays", bool(running),
              str(b.eval("qv.audio && [qv.audio.ctx.state, qv.audio.played]")))
    rate = b.eval("qv.audio ? qv.audio.ctx.sampleRate : 0")
    s0 = json.loads(b.eval("JSON.stringify([qv.audioStats, qv.state])"))
    time.sleep(1)
    s1 = json.loads(b.eval("JSON.stringify([qv.audioStats, qv.state])"))
    (a0, t0), (a1, t1) = s0, s1
    samples = a1["pushed"] - a0["pushed"]
    heard = (a1["crossings"] - a0["crossings"]) / 2 / (samples / rate) if samples > 0 else 0
    tone = t1["baseTone"]
    run.check("the audio output gets the engine tone",
              t0["lastTone"] == tone and t1["lastTone"] == tone and
              abs(heard - tone) <= 0.03 * tone + 1,
              f"{heard:.1f} Hz heard, {t0['lastTone']} and {t1['lastTone']} Hz played, "
              f"engine {tone} Hz")

    before = b.eval("JSON.stringify(qv.state)")
    picture = b.eval(CANVAS_HASH)
    b.key("ArrowUp", True)
    moved = b.wait_for("qv.state.frame > 200 && qv.state.speed > 0.1 && "
                       f"(qv.state.cellX !== {json.loads(before)['cellX']} || "
                       f"qv.state.subX !== {json.loads(before)['subX']})", 20)
    after = b.eval("JSON.stringify(qv.state)")
    run.check("Up held moves the car", bool(moved), f"{before} -> {after}")
    run.check("Up held changes the picture", b.eval(CANVAS_HASH) != picture)

    b.key("ArrowUp", False)
    b.key("Escape", True)
    b.key("Escape", False)
    ended = b.wait_for("qv.exitStatus !== null", 20)
    run.check("Esc ends the game", bool(ended) and b.eval("qv.exitStatus") == 0,
              str(b.eval("qv.exitStatus")))
    race_end = json.loads(b.eval("JSON.stringify(qv.state)"))
    # The race was kept in the browser's storage, there at the next visit.
    b.open(server.url(PAGE + "?skip-intro"))
    b.wait_for("typeof qv !== 'undefined' && qv.frames > 0", 30)
    kept = b.eval("(() => { try { return Module.FS.readdir('/store/quarvel2002/replays')"
                  ".filter(n => n.endsWith('.qvr')); } catch (e) { return String(e); } })()")
    run.check("the race's replay is there at the next visit",
              isinstance(kept, list) and len(kept) == 1, str(kept))
    if isinstance(kept, list) and kept:
        b.eval("document.getElementById('save-replay').click()")
        replay = wait_download(downloads, kept[0])
        run.check("the replay downloads", replay.startswith(b"Quarvel 2002 replay\n"),
                  f"{len(replay)} bytes")
        if replay:
            test_playback(run, b, downloads, kept[0], race_end)


def choose_file(b, input_id, path):
    """Gives the page's file field the file, as the file picker does."""
    node = b.call("Runtime.evaluate", expression=f"document.getElementById('{input_id}')")
    b.call("DOM.setFileInputFiles", files=[path], objectId=node["result"]["objectId"])


def test_playback(run, b, downloads, name, race_end):
    """The downloaded replay, given back through the page's picker, plays the
    same race to the same end."""
    choose_file(b, "replay-file", os.path.join(downloads, name))
    played = b.wait_for(f"location.search.includes('play=') && typeof qv !== 'undefined' && "
                        "qv.exitStatus !== null", 60)
    end = json.loads(b.eval("JSON.stringify(qv.state)") or "{}") if played else {}
    same = all(end.get(k) == race_end[k] for k in ("frame", "cellX", "cellY", "subX", "subY"))
    run.check("a replay file given to the page plays the race again", bool(played) and same,
              f"race {race_end}, replay {end}")


def wait_download(folder, name):
    """The bytes of the file downloaded under that name (empty after 10 s)."""
    path = os.path.join(folder, name)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not os.path.exists(path):
        time.sleep(0.05)
    time.sleep(0.1)
    return open(path, "rb").read() if os.path.exists(path) else b""


def test_screenshot(run, b, server, downloads):
    b.open(server.url(PAGE + "?skip-intro"))
    b.wait_for("typeof qv !== 'undefined' && qv.frames > 0", 30)
    b.key("F12", True)
    b.key("F12", False)
    data = wait_download(downloads, "quarvel2002-shot0001.png")
    # A PNG of 320 x 200 pixels.
    run.check("F12 downloads a PNG of the picture",
              data[:8] == b"\x89PNG\r\n\x1a\n" and data[16:24] == bytes.fromhex("00000140000000c8"),
              f"{len(data)} bytes in {os.listdir(downloads)}")


def test_exactness(run, b, server, reference, data):
    steps = [f"{f}:{c}:{k}:{'down' if d else 'up'}" for f, c, k, d in SCRIPT]
    native = json.loads(subprocess.run([reference, data, *steps], check=True,
                                       capture_output=True, text=True).stdout)
    b.open(server.url(PAGE + "?skip-intro&test-clock"))
    for frame, code, _key, down in SCRIPT:
        if not b.wait_for(f"typeof qv !== 'undefined' && qv.pausedAt === {frame}", 30):
            run.check("the test clock stops at every scripted frame", False,
                      f"not at {frame}: {b.eval('typeof qv !== undefined && qv.pausedAt')}")
            return
        b.key(code, down)
        later = [f for f, *_ in SCRIPT if f > frame]
        b.eval(f"qv.runTo({later[0] if later else 'Infinity'})")
    b.wait_for("qv.exitStatus !== null", 30)
    web = b.eval("JSON.stringify(qv.state)")
    web = json.loads(web) if web else {}
    same = all(web.get(k) == native[k] for k in ("frames", "notes", "shown", "played", "frame"))
    run.check("on the test clock the browser's frames and notes are the virtual host's",
              same and native["shown"] > 300 and native["played"] > 300,
              f"browser {web}, native {native}")


def paused_digest(b, url):
    """The frames' digest at the test clock's first stop (race frame 1)."""
    if url:
        b.open(url)
    if not b.wait_for("typeof qv !== 'undefined' && qv.pausedAt === 1 && "
                      "qv.state !== null", 30):
        return None
    return b.eval("qv.state.frames")


def test_level_file(run, b, server, data):
    """A level file given through the page's picker is the level raced."""
    default = paused_digest(b, server.url(PAGE + "?skip-intro&test-clock"))
    choose_file(b, "level-file", os.path.abspath(os.path.join(data, "dat", "tracks", "forest.lvl")))
    b.wait_for("location.search.includes('level-file=forest.lvl')", 20)
    given = paused_digest(b, None)
    shipped = paused_digest(b, server.url(PAGE + "?skip-intro&test-clock&level=forest"))
    run.check("a level file given to the page is raced, as the shipped track by name",
              given is not None and given == shipped and given != default,
              f"given {given}, level=forest {shipped}, level1 {default}")


def test_settings(run, b, server):
    """Settings saved on the page stand for an address without options."""
    b.open(server.url(PAGE))
    b.wait_for("typeof qv !== 'undefined' && qv.frames > 0", 30)
    b.eval("document.getElementById('skip').checked = true; "
           "document.getElementById('keep').click()")
    saved = b.wait_for("document.getElementById('note').textContent === 'Settings saved.'", 10)
    b.open(server.url(PAGE))
    raced = b.wait_for("typeof qv !== 'undefined' && qv.state !== null && qv.state.frame > 0", 20)
    run.check("saved settings apply at the next visit", bool(saved) and bool(raced))
    b.eval("Module.FS.unlink('/store/quarvel2002/web-settings'); qv.saveStore()", True)


# A gamepad of the standard layout whose buttons the test holds (qvPad[i]).
FAKE_PAD = """
window.qvPad = [];
navigator.getGamepads = () => [{
  id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
  axes: [0, 0, 0, 0],
  buttons: Array.from({length: 17}, (_, i) => ({pressed: !!qvPad[i], touched: !!qvPad[i],
                                               value: qvPad[i] ? 1 : 0})),
}];
"""


def test_gamepad(run, b, server):
    script = b.call("Page.addScriptToEvaluateOnNewDocument", source=FAKE_PAD)["identifier"]
    try:
        b.open(server.url(PAGE + "?skip-intro"))
        b.wait_for("typeof qv !== 'undefined' && qv.frames > 0 && qv.state !== null", 30)
        b.eval("qvPad[0] = true")  # A: the up arrow
        moved = b.wait_for("qv.state.speed > 0.1", 20)
        b.eval("qvPad[0] = false; qvPad[8] = true")  # Back: Esc
        ended = b.wait_for("qv.exitStatus === 0", 20)
        run.check("a gamepad's A drives and its Back ends the game", bool(moved) and bool(ended),
                  str(b.eval("JSON.stringify([qv.state, qv.exitStatus])")))
    finally:
        b.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script)


def test_fullscreen(run, b, server):
    b.open(server.url(PAGE + "?skip-intro"))
    b.wait_for("typeof qv !== 'undefined' && qv.frames > 0", 30)

    def alt_enter():
        b.key("AltLeft", True, alt=True)
        b.key("Enter", True, alt=True)
        b.key("Enter", False, alt=True)
        b.key("AltLeft", False)

    alt_enter()
    full = b.wait_for("document.fullscreenElement && document.fullscreenElement.id", 5)
    alt_enter()
    back = b.wait_for("document.fullscreenElement === null", 5)
    run.check("Alt+Enter shows the picture fullscreen and back", full == "stage" and bool(back),
              f"{full}, {back}")


def test_from_disk(run, b, folder):
    b.open("file://" + os.path.abspath(os.path.join(folder, PAGE)) + "?skip-intro")
    run.check("the single file plays from disk",
              bool(b.wait_for("typeof qv !== 'undefined' && qv.frames > 0", 30)))


def main():
    folder, reference, data = sys.argv[1:4]
    run = Run()
    server = browser.Server(folder)
    b = browser.Browser()
    downloads = tempfile.mkdtemp(prefix="qv-downloads-")
    try:
        b.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        for test in (lambda: test_race(run, b, server, downloads),
                     lambda: test_exactness(run, b, server, reference, data),
                     lambda: test_screenshot(run, b, server, downloads),
                     lambda: test_level_file(run, b, server, data),
                     lambda: test_settings(run, b, server),
                     lambda: test_gamepad(run, b, server),
                     lambda: test_fullscreen(run, b, server),
                     lambda: test_from_disk(run, b, folder)):
            try:
                test()
            except Exception as e:  # a broken step fails its test, the others still run
                run.check("no error in the test", False, repr(e))
        errors = [c for c in b.console if c.startswith("exception")]
        run.check("no uncaught error on the page", not errors, "; ".join(errors)[:2000])
    finally:
        b.close()
        server.close()
        shutil.rmtree(downloads, ignore_errors=True)
    print(f"{run.passed} passed, {run.failed} failed")
    return 1 if run.failed else 0


if __name__ == "__main__":
    sys.exit(main())
