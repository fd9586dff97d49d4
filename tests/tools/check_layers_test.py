#!/usr/bin/env python3
"""tools/check_layers.py over small trees: the folders of data/database are areas of their own, so two of them
that include each other, directly or round a circle, are refused, while areas in order pass; a screen that
reaches storage or a worker header through its includes, however deep, is refused."""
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
    ("a screen through public headers", {"features/items/item_screen.cpp": ["data/database/items/item_queries.h"],
                                         "data/database/items/item_queries.h": ["core/items/records.h"],
                                         "core/items/records.h": []}, None),
    ("a screen through a worker header two headers down",
     {"features/items/item_screen.cpp": ["features/items/item_screen.h"],
      "features/items/item_screen.h": ["data/database/items/item_queries.h"],
      "data/database/items/item_queries.h": ["data/database/items/stock_queries_worker.h"],
      "data/database/items/stock_queries_worker.h": []},
     "features/items/item_screen.cpp reaches data/database/items/stock_queries_worker.h through "
     "features/items/item_screen.h -> data/database/items/item_queries.h"),
    ("a screen through storage", {"features/items/item_screen.cpp": ["data/database/store/app_database.h"],
                                  "data/database/store/app_database.h": ["data/sql/database.h"],
                                  "data/sql/database.h": []},
     "features/items/item_screen.cpp reaches data/sql/database.h through data/database/store/app_database.h"),
]

failed = 0
for name, files, fault in CASES:
    code, out = run({**GROUND, **files})
    ok = (code == 0 and out == "") if fault is None else (code == 1 and fault in out)
    if not ok:
        failed += 1
        print(f"FAIL {name}: exit {code}, printed {out!r}")
sys.exit(1 if failed else 0)
