#!/usr/bin/env python3
"""tools/check_layers.py over small trees: the folders of data/database are areas of their own, so two of them
that include each other, directly or round a circle, are refused, while areas in order pass."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]


def run(files):
    with tempfile.TemporaryDirectory() as src:
        for path, includes in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                f.write("".join(f'#include "{i}"\n' for i in includes))
        done = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
        return done.returncode, done.stdout


GROUND = {"data/database/store/app_database.h": []}
CASES = [
    ("areas in order", {"data/database/vouchers/voucher_queries.cpp": ["data/database/posting/posting_queries.h"],
                        "data/database/posting/posting_queries.h": ["data/database/store/app_database.h"]}, None),
    ("two areas both ways", {"data/database/vouchers/voucher_queries.cpp": ["data/database/posting/posting_queries.h"],
                             "data/database/posting/posting_queries.h": ["data/database/vouchers/voucher_queries.h"],
                             "data/database/vouchers/voucher_queries.h": []},
     "include circle between data/database/posting, data/database/vouchers"),
    ("round three areas", {"data/database/vouchers/a.cpp": ["data/database/reports/b.h"],
                           "data/database/reports/b.h": ["data/database/store/c.h"],
                           "data/database/store/c.h": ["data/database/vouchers/d.h"],
                           "data/database/vouchers/d.h": []},
     "include circle between data/database/reports, data/database/store, data/database/vouchers"),
]

failed = 0
for name, files, fault in CASES:
    code, out = run({**GROUND, **files})
    ok = (code == 0 and out == "") if fault is None else (code == 1 and fault in out)
    if not ok:
        failed += 1
        print(f"FAIL {name}: exit {code}, printed {out!r}")
sys.exit(1 if failed else 0)
