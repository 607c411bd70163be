# Times a command: runs it RUNS times (standard output to OUT, standard error to ERR) and
# prints the fastest run's wall-clock seconds, read from the monotonic clock around the
# process, or "failed" when a run exits with an error or passes TIMEOUT seconds.
# python3 best_time.py RUNS TIMEOUT OUT ERR COMMAND [ARGS...]
import subprocess
import sys
import time


def main(runs, timeout, out_name, err_name, command):
    best = None
    for _ in range(runs):
        with open(out_name, "wb") as out, open(err_name, "wb") as err:
            start = time.perf_counter()
            try:
                finished = subprocess.run(command, stdout=out, stderr=err, timeout=timeout)
            except (subprocess.TimeoutExpired, OSError) as problem:
                err.write(f"\n{problem}\n".encode())
                print("failed")
                return
            seconds = time.perf_counter() - start
        if finished.returncode != 0:
            print("failed")
            return
        best = seconds if best is None else min(best, seconds)
    print(f"{best:.4f}")


main(int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:])
