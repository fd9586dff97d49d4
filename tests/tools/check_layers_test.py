#!/usr/bin/env python3
"""tools/check_layers.py over small trees: the folders of data/database are areas of their own, so two of them
that include each other, directly or round a circle, are refused, while areas in order pass; a screen that
reaches storage or a worker header through its includes, however deep, is refused; the rooms of core/import
include only their own and lower rooms, whether a room is a folder or a file's name."""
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
    ("import rooms in order", {"core/import/import_readers.h": ["core/import/bills/supplier_bill_parser.h"],
                               "core/import/bills/supplier_bill_parser.h": ["core/import/pdf/pdf_text.h",
                                                                            "core/import/import_limits.h"],
                               "core/import/pdf/pdf_text.h": ["core/import/zlib_inflate.h"],
                               "core/import/zlib_inflate.h": ["core/import/import_cancel.h"],
                               "core/import/gst/gst_return_parser.h": ["core/import/table_reader.h"],
                               "core/import/table_reader.h": [], "core/import/import_limits.h": [],
                               "core/import/import_cancel.h": []}, None),
    ("a lower import room reaching a higher one", {"core/import/gst/gst_return_parser.cpp": ["core/import/gst/x.h"],
                                                   "core/import/gst/x.h": ["core/import/import_readers.h"],
                                                   "core/import/import_readers.h": []},
     "core/import/gst/x.h includes core/import/import_readers.h: the gst room includes only its own and lower "
     "rooms, and readers stands above it"),
    ("the tables room reaching a statement file by its name", {"core/import/value_parsers.cpp":
                                                               ["core/import/bank_statement_tokens.h"],
                                                               "core/import/bank_statement_tokens.h": []},
     "the tables room includes only its own and lower rooms, and statements stands above it"),
    ("a file of core/import in no room", {"core/import/bills/a.cpp": ["core/import/helpers.h"],
                                          "core/import/helpers.h": []},
     "core/import/helpers.h stands in no room of core/import"),
]

failed = 0
for name, files, fault in CASES:
    code, out = run({**GROUND, **files})
    ok = (code == 0 and out == "") if fault is None else (code == 1 and fault in out)
    if not ok:
        failed += 1
        print(f"FAIL {name}: exit {code}, printed {out!r}")
sys.exit(1 if failed else 0)
