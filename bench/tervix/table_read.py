# Reading a table with dbfread: walks every record of FILE and sums its numeric field QTY
# (the table table_make.tvx writes). dbfread decodes each record into a dictionary of all
# its fields as it streams the file, which is how a program reads a table with it.
# python3 table_read.py FILE   prints the sum
import sys

from dbfread import DBF


def main(name):
    total = 0
    for record in DBF(name):
        total += record["QTY"]
    print(total)


main(sys.argv[1])
