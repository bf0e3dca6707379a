# The pyvisa-py peer of the answer-wait benchmark: COUNT queries over a TCPIP socket resource, each answered before
# the next; prints the microseconds from opening the resource to the last answer (the interpreter's start not counted).
import sys
import time

import pyvisa

port, query, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
manager = pyvisa.ResourceManager("@py")
start = time.perf_counter()
instrument = manager.open_resource(f"TCPIP0::127.0.0.1::{port}::SOCKET", read_termination="\n",
                                   write_termination="\n")
for _ in range(count):
    if instrument.query(query) != "-12.5":
        sys.exit(2)
instrument.close()
print(f"{(time.perf_counter() - start) * 1e6:.0f}")
