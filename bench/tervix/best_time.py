# Times a command: runs it RUNS times (standard output to OUT, standard error to ERR) and
# prints the fastest run's wall-clock seconds, read from the monotonic clock around the
# process, or "failed" when a run exits with an error or passes TIMEOUT seconds.
# python3 best_time.py RUNS TIMEOUT OUT ERR COMMAND [ARGS...]
import subprocess
import sys
import threading
import time


def main(runs, timeout, out_name, err_name, command):
    best = None
    for _ in range(runs):
        with open(out_name, "wb") as out, open(err_name, "wb") as err:
            start = time.perf_counter()
            try:
                process = subprocess.Popen(command, stdout=out, stderr=err)
            except OSError as problem:
                err.write(f"\n{problem}\n".encode())
                print("failed")
                return
            # A blocking wait, with a timer that kills a run past the timeout: waiting with a
            # timeout would poll the process every 50 ms and round every time up to that.
            timer = threading.Timer(timeout, process.kill)
            timer.start()
            returncode = process.wait()
            seconds = time.perf_counter() - start
            timed_out = not timer.is_alive()
            timer.cancel()
        if timed_out:
            with open(err_name, "ab") as err:
                err.write(f"\ntimed out after {timeout} seconds\n".encode())
        if returncode != 0 or timed_out:
            print("failed")
            return
        best = seconds if best is None else min(best, seconds)
    print(f"{best:.4f}")


main(int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:])
