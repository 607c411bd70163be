# Recursive Fibonacci: the cost of a function call, a comparison and two subtractions.
# python3 fib.py N   prints fib(N).
import sys


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


def main(n):
    print(fib(n))


main(int(sys.argv[1]))
