#!/usr/bin/env python3
"""The soak run: the client (soak_client, the program's own start-up with a driver on its
standard input), its engine and a local network together for a given time, sampled every 10 s.

  soak.py BIN_DIR MINUTES CSV

The run, in order:
  warm-up    the node started, one tour of the window, then a quiet stretch (window hidden in
             the tray, node running, no faults) whose last sample is the start of the figures;
  cycles     the network's faults on the client's routes in turn (slow, 500, malformed,
             dropped, stalled), each for a phase with a clean phase after it; the node stopped
             and started again every few phases; the window toured (pages, panes, dialogs)
             every 30 s;
  quiet end  no faults (75 s for stalled requests to end first), node running, window hidden:
             the idle CPU, and the end of the figures.
Samples (time, phase, resident MB, open files, threads, CPU % since the last sample) go to CSV.
Prints BENCH lines: resident growth (a line fitted over the second half), open files and
threads at the end against the start, CPU of the quiet end.
"""
import csv
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

SAMPLE_S = 10
CLK_TCK = os.sysconf("SC_CLK_TCK")

# The routes the client itself calls (its REST back end, node information, location, the
# testnet activity service and the IP echoes); the engine's access points and schedulers are
# left alone so that the node keeps its own work.
CLIENT_ROUTES = ["/rest/*", "/nodeinfo/*", "/location*", "/testnet*", "/ip/*", "/iprand/*"]
FAULTS = [
    ("slow", {"kind": "passthrough", "delay_ms": 4000}),
    ("500", {"kind": "reply", "status": 500, "body": "internal error"}),
    ("malformed", {"kind": "reply", "status": 200, "body": "{\"code\":", "content_type": "application/json"}),
    ("dropped", {"kind": "drop"}),
    ("stalled", {"kind": "hang", "delay_ms": 60000}),
]


def say(text):
    print(f"soak: {text}", flush=True)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Devnet:
    def __init__(self, bin_dir, work):
        self.port = free_port()
        self.assets = os.path.join(work, "assets")
        shutil.copytree(os.path.join(bin_dir, "assets"), self.assets)
        devnet = os.path.join(bin_dir, "halvo-devnet")
        subprocess.run([devnet, "--port", str(self.port), "--emit-assets", self.assets],
                       check=True, stdout=subprocess.DEVNULL)
        data = os.path.join(work, "data")
        os.makedirs(data)
        self.log = open(os.path.join(work, "devnet.log"), "wb")
        self.proc = subprocess.Popen([devnet, "--port", str(self.port), "--data", data],
                                     stdout=self.log, stderr=subprocess.STDOUT)
        for _ in range(150):
            with open(self.log.name, "rb") as f:
                if b"listening on" in f.read():
                    return
            if self.proc.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError("halvo-devnet did not start")

    def control(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=10) as reply:
            return json.loads(reply.read() or b"{}")

    def set_fault(self, rule):
        self.control("DELETE", "/control/faults")
        if rule is not None:
            for route in CLIENT_ROUTES:
                self.control("POST", "/control/faults", dict(rule, path=route))

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Client:
    """soak_client with its stderr read on a thread; waits for its "soak: …" answers."""

    def __init__(self, bin_dir, work, assets):
        home = os.path.join(work, "home")
        os.makedirs(home)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/.local/share",
                   XDG_CONFIG_HOME=f"{home}/.config", XDG_CACHE_HOME=f"{home}/.cache",
                   HALVO_ASSETS_DIR=assets)
        self.log = open(os.path.join(work, "client.log"), "w")
        self.proc = subprocess.Popen([os.path.join(bin_dir, "soak_client")], cwd=home, env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        self.pid = self.proc.pid
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stderr:
            line = raw.decode(errors="replace").rstrip("\n")
            self.log.write(line + "\n")
            self.log.flush()
            if line.startswith("soak: "):
                with self.cond:
                    self.lines.append(line[6:])
                    self.cond.notify_all()

    def send(self, command):
        self.proc.stdin.write(command.encode() + b"\n")
        self.proc.stdin.flush()

    def wait_for(self, words, timeout, since=0):
        """The first answer among `words` after index `since`, or None after `timeout` s."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for line in self.lines[since:]:
                    if line in words:
                        return line
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    return None
                self.cond.wait(left)

    def mark(self):
        with self.cond:
            return len(self.lines)

    def alive(self):
        return self.proc.poll() is None


def proc_figures(pid):
    """(resident MB, open files, threads, CPU seconds) of a process."""
    with open(f"/proc/{pid}/status") as f:
        rss_kb = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
    files = len(os.listdir(f"/proc/{pid}/fd"))
    threads = len(os.listdir(f"/proc/{pid}/task"))
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / CLK_TCK
    return rss_kb / 1024.0, files, threads, cpu


def describe(pid):
    """The process's open files (where each points) and its threads' names, counted."""
    counts = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        kind = target.split(":", 1)[0] + ":" if ":[" in target else target
        counts["file " + kind] = counts.get("file " + kind, 0) + 1
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        counts["thread " + name] = counts.get("thread " + name, 0) + 1
    return counts


def slope_per_hour(points):
    """Least-squares slope of (seconds, value) points, per hour."""
    n = len(points)
    if n < 2:
        return 0.0
    mx = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    sxx = sum((p[0] - mx) ** 2 for p in points)
    if sxx == 0:
        return 0.0
    return sum((p[0] - mx) * (p[1] - my) for p in points) / sxx * 3600.0


def figure(name, value, unit, op, target):
    ok = {"<": value < target, "<=": value <= target, ">": value > target, ">=": value >= target}[op]
    print(f"BENCH {name} {value:.2f} {unit} target {op}{target:g} {'PASS' if ok else 'MISS'}", flush=True)
    return ok


def main():
    bin_dir, minutes, csv_path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    total = minutes * 60.0
    # Phases of a minute on a long run, shorter on a short one so every fault still comes round.
    phase = 60.0 if minutes >= 20 else max(12.0, total / 20.0)
    quiet = min(120.0, max(30.0, total * 0.1))  # the idle stretch measured at the end
    # Before it, the faults cleared long enough for a stalled request (held 60 s by the network)
    # to have ended, so that the end's files and threads are not those of requests in flight.
    settle = 75.0
    baseline_quiet = min(60.0, max(20.0, total * 0.05))

    work = tempfile.mkdtemp(prefix="halvo-soak-")
    devnet = Devnet(bin_dir, work)
    client = Client(bin_dir, work, devnet.assets)
    say(f"work folder {work}, devnet on port {devnet.port}, client pid {client.pid}")
    t0 = time.monotonic()
    samples = []
    state = {"phase": "start", "last_cpu": None, "last_t": None, "next_sample": t0}
    out = open(csv_path, "w", newline="")
    writer = csv.writer(out)
    writer.writerow(["seconds", "phase", "rss_mb", "open_files", "threads", "cpu_percent"])

    def sample():
        now = time.monotonic()
        rss, files, threads, cpu = proc_figures(client.pid)
        cpu_pct = 0.0
        if state["last_cpu"] is not None:
            cpu_pct = (cpu - state["last_cpu"]) / (now - state["last_t"]) * 100.0
        state["last_cpu"], state["last_t"] = cpu, now
        row = (round(now - t0, 1), state["phase"], round(rss, 2), files, threads, round(cpu_pct, 2))
        samples.append(row)
        writer.writerow(row)
        out.flush()

    def run_for(seconds):
        """Sleeps `seconds`, sampling every 10 s on the way; False when the client ended."""
        end = time.monotonic() + seconds
        while True:
            if not client.alive():
                return False
            now = time.monotonic()
            if now >= state["next_sample"]:
                sample()
                state["next_sample"] += SAMPLE_S
            if now >= end:
                return True
            time.sleep(max(0.05, min(end, state["next_sample"]) - time.monotonic()))

    def wait_answer(words, timeout, since):
        """Waits for an answer of the client while sampling on."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            got = client.wait_for(words, 0, since)
            if got or not run_for(0.5):
                return got
        return None

    def node(start):
        since = client.mark()
        client.send("start" if start else "stop")
        got = wait_answer({"started", "start-failed"} if start else {"stopped", "stop-failed"}, 240, since)
        say(f"node {'start' if start else 'stop'}: {got or 'no answer'}")
        return got in ("started", "stopped")

    def tour():
        since = client.mark()
        client.send("tour")
        return wait_answer({"toured", "toured-with-missing"}, 120, since)

    failures = []
    start_row = end_row = idle_cpu = None
    try:
        state["phase"] = "warm-up"
        if client.wait_for({"ready"}, 90) is None:
            raise RuntimeError("the client did not show its home page")
        run_for(5)
        if not node(True):
            failures.append("the node did not start")
        got = tour()
        if got != "toured":
            failures.append(f"the first tour: {got}")
        state["phase"] = "baseline-quiet"
        client.send("hide")
        run_for(baseline_quiet)
        start_row = samples[-1]
        start_parts = describe(client.pid)
        client.send("show")

        # The cycles, until the quiet end is due.
        cycle_end = t0 + total - settle - quiet
        fault_index, phases_done, running = 0, 0, True
        plan = []
        for name, rule in FAULTS:
            plan += [(f"fault-{name}", rule), ("clean", None)]
        while time.monotonic() + phase <= cycle_end and client.alive():
            name, rule = plan[fault_index % len(plan)]
            fault_index += 1
            state["phase"] = name
            devnet.set_fault(rule)
            say(f"{name} for {phase:.0f} s")
            phase_end = time.monotonic() + phase
            # The node stopped or started every third phase.
            if phases_done % 3 == 2:
                if node(not running):
                    running = not running
            while time.monotonic() + 1 < phase_end and client.alive():
                tour()
                run_for(min(30.0, max(0.0, phase_end - time.monotonic())))
            phases_done += 1
        devnet.set_fault(None)

        # The quiet end: no faults, node running, window hidden.
        state["phase"] = "quiet-settle"
        if not running and node(True):
            running = True
        client.send("hide")
        run_for(settle)
        state["phase"] = "quiet"
        cpu0, q0 = proc_figures(client.pid)[3], time.monotonic()
        run_for(max(0.0, t0 + total - time.monotonic()))
        idle_cpu = (proc_figures(client.pid)[3] - cpu0) / (time.monotonic() - q0) * 100.0
        sample()
        end_row = samples[-1]
        end_parts = describe(client.pid)
        for key in sorted(set(start_parts) | set(end_parts)):
            if start_parts.get(key, 0) != end_parts.get(key, 0):
                say(f"{key}: {start_parts.get(key, 0)} -> {end_parts.get(key, 0)}")
        if not client.alive():
            failures.append("the client ended during the run")
    except Exception as error:  # the figures so far are still worth their lines
        failures.append(str(error))
    finally:
        try:
            devnet.set_fault(None)
        except OSError:
            pass
        if client.alive():
            client.send("quit")
            try:
                client.proc.wait(30)
            except subprocess.TimeoutExpired:
                client.proc.kill()
                client.proc.wait()
        devnet.stop()
        out.close()

    if start_row is None or end_row is None or idle_cpu is None or len(samples) < 4:
        for f in failures:
            say(f"failed: {f}")
        say(f"the run ended early; samples so far in {csv_path}, logs in {work}")
        return 1
    # The figures: resident growth over the second half of the run, after warm-up.
    half = samples[len(samples) // 2:]
    growth = slope_per_hour([(r[0], r[2]) for r in half])
    rss = [r[2] for r in samples]
    say(f"{len(samples)} samples in {csv_path}; resident {min(rss):.1f}..{max(rss):.1f} MB, "
        f"start {start_row[2]:.1f} MB, end {end_row[2]:.1f} MB; open files {start_row[3]} -> {end_row[3]}; "
        f"threads {start_row[4]} -> {end_row[4]}")
    figure("soak.rss_growth_mb_per_hour", growth, "MB/h", "<", 5)
    figure("soak.open_files_growth", end_row[3] - start_row[3], "files", "<=", 0)
    figure("soak.threads_growth", end_row[4] - start_row[4], "threads", "<=", 0)
    figure("soak.idle_cpu_percent", idle_cpu, "%", "<", 1)
    for f in failures:
        say(f"failed: {f}")
    if not os.environ.get("SOAK_KEEP"):
        shutil.rmtree(work, ignore_errors=True)
    else:
        say(f"kept {work}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
