#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/. The seeds are checked in; run this
again only to change them. It writes its own seeds over their old copies and leaves every other file in the
folders alone: inputs found by fuzzing and copied fixtures stay. Plain Python 3 (zipfile and zlib), no other
packages."""

import io
import os
import shutil
import warnings
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FIXED_TIME = (2024, 4, 1, 0, 0, 0)


def zip_bytes(entries, comment=b""):
    """entries: (name, data, method) with method zipfile.ZIP_STORED or ZIP_DEFLATED."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
            info.compress_type = method
            z.writestr(info, data)
        z.comment = comment
    return out.getvalue()


D, S = zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED


def zip64_bytes(name, data):
    """One stored entry whose central header keeps its sizes and offset in a ZIP64 extra field."""
    import struct
    crc = zlib.crc32(data)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0, crc, len(data), len(data), len(name), 0)
    extra = struct.pack("<HHQQQ", 1, 24, len(data), len(data), 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, 0, 0, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                          len(name), len(extra), 0, 0, 0, 0, 0xFFFFFFFF) + name + extra
    body = local + name + data
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(body), 0)
    return body + central + end

SHEET = (b'<worksheet><sheetData>'
         b'<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="inlineStr">'
         b'<is><t>Balance</t></is></c></row>'
         b'<row r="3"><c r="A3"><v>45383</v></c><c r="B3" t="str"><v>UPI &amp; NEFT &#8377;</v></c>'
         b'<c r="C3" t="b"><v>1</v></c><c r="AA3"><v>-1250.5</v></c><c/></row>'
         b'<row r="4"/></sheetData></worksheet>')
SHARED = (b'<sst><si><t>Date</t></si><si><r><rPr><b/></rPr><t>Narr</t></r><r><t xml:space="preserve">ation'
          b'</t></r></si><si><t>kan</t><rPh><t>ji</t></rPh></si></sst>')
WORKBOOK = b'<workbook><sheets><sheet name="Statement" sheetId="1"/><sheet name="B2B &amp; more"/></sheets></workbook>'


def xlsx(method=D, extra=()):
    parts = [("[Content_Types].xml", b"<Types/>", method),
             ("xl/workbook.xml", WORKBOOK, method),
             ("xl/sharedStrings.xml", SHARED, method),
             ("xl/worksheets/sheet1.xml", SHEET, method),
             ("xl/worksheets/sheet2.xml", b'<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>',
              method)]
    return zip_bytes(parts + list(extra))


def pdf(streams):
    out = b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"
    for i, (dictionary, data) in enumerate(streams):
        out += b"%d 0 obj\n<< %s /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (i + 2, dictionary, len(data), data)
    return out + b"trailer\n<< /Root 1 0 R >>\n%%EOF\n"


PAGE = (b"BT /F1 10 Tf 14 TL 1 0 0 1 40 760 Tm (Date) Tj 60 0 Td (Narration) Tj T* (01/04/2024) Tj "
        b"[(UPI) -250 (PAYMENT)] TJ (\\(1,250.00\\) Dr) ' <00480069> Tj <4869> Tj (\\101\\102\\nC) Tj "
        b"0 -12 TD (Balance) Tj 10 20 (x) \" ET")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    warnings.simplefilter("ignore")  # the duplicate-name seed is meant

    write("zip_reader", "workbook_deflated", xlsx(D))
    write("zip_reader", "workbook_stored", xlsx(S))
    write("zip_reader", "folder_and_comment", zip_bytes([("xl/", b"", S), ("a.txt", b"hello " * 20, D)], b"comment"))
    write("zip_reader", "duplicates", zip_bytes([("a.xml", b"one", S), ("a.xml", b"two", D)]))
    write("zip_reader", "empty_archive", zip_bytes([]))
    write("zip_reader", "zip64_sizes", zip64_bytes(b"xl/worksheets/sheet1.xml", SHEET))

    # table_bytes: the first byte picks the file name (0 .xlsx, 1 .csv, 2 .xls, 3 .XLSM, 4 .txt).
    write("table_bytes", "xlsx_deflated", b"\x00" + xlsx(D))
    write("table_bytes", "xlsx_stored_as_csv", b"\x01" + xlsx(S))
    write("table_bytes", "csv", b"\x01Date,Narration,Amount\r\n01/04/2024,\"UPI, \"\"A\"\"\",\"1,250.00\"\r\n")
    write("table_bytes", "xls", b"\x02\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\x00\x00")
    write("table_bytes", "not_a_zip", b"\x00Date;Amount\n")
    write("table_bytes", "no_sheets", b"\x03" + zip_bytes([("docProps/app.xml", b"<Properties/>", D)]))
    # Found by fuzzing: a sheet whose name is empty is named by its position.
    write("table_bytes", "empty_sheet_name", b"\x00" + zip_bytes([
        ("xl/workbook.xml", b'<workbook><sheets><sheet name="" sheetId="1"/></sheets></workbook>', S),
        ("xl/worksheets/sheet1.xml", b'<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>', S)]))

    write("delimited_text", "comma", b"\xef\xbb\xbfDate,Narration,Amount\n01/04/2024,\"a \"\"b\"\" c\",\"1,00,000.00\"\n")
    write("delimited_text", "tab", b"Date\tAmount\r\n1 Apr 2024\t-500\r\n\r\n")
    write("delimited_text", "semicolon", b"Datum;Betrag\n01.04.2024;1.234,56\n")
    write("delimited_text", "pipe", b"Bank Statement\n\nDate|Desc|Cr\n\"x|y\"|\"line\nbreak\"|5\r")
    write("delimited_text", "latin1", b"Caf\xe9,\xa0100\xa0\n")
    write("delimited_text", "mixed_ends_cut",
          b"Date,Narration,Amount\r01/04/2024,\"a\rb\",5\r\n02/04/2024,c,6\n03/04/2024,d,\"1,2")

    write("pdf_text", "plain", pdf([(b"", PAGE)]))
    write("pdf_text", "flate", pdf([(b"/Filter /FlateDecode", zlib.compress(PAGE)),
                                     (b"/Subtype /Image /Filter /DCTDecode", b"\xff\xd8\xff"),
                                     (b"/Filter /ASCII85Decode", b"BT (x) Tj ET")]))
    write("pdf_text", "marked_content", pdf([(b"", b"/P <</MCID 0>> BDC BT 72 712 Td (Hello (nested) \\\n"
                                                    b"world) Tj ET EMC <41")]))

    for name, text in [
        ("indian", "1,23,456.78"), ("brackets_cr", "(1,234.50 CR)"), ("trailing_minus", "500-"),
        ("rupee", "\u20b9 1,000.00 Dr."), ("rs", "Rs. 2,500"), ("decimal_comma", "1.234,56"),
        ("date_numeric", "03/04/2024"), ("date_name", "15-Mar-24"), ("date_us", "Mar 15, 2024"),
        ("date_iso", "2024-03-15T10:30"), ("date_compact", "20240315"), ("gstin", "GSTIN: 27aapfu0939f1zv"),
        ("serial", "45292.75"),
    ]:
        write("value_parsers", name, text.encode("utf-8"))

    # statement_parsers: one input read as a grid, as text lines, as "y x words" lines (form feed: next page)
    # and as a JSON layout.
    write("statement_parsers", "debit_credit_csv",
          b"Bank statement\nAccount,0001234\n\nTxn Date,Value Date,Narration,Chq./Ref.No.,Withdrawal Amt.,"
          b"Deposit Amt.,Closing Balance\n01/04/2024,02/04/2024,\"UPI/123/\nACME\",-,500.00,,\"9,500.00\"\n"
          b"02/04/2024,02/04/2024,SALARY,N0912,,\"1,000.00\",\"10,500.00\"\nOpening Balance,,,,,,\n")
    write("statement_parsers", "dr_cr_tsv",
          b"Tran Date\tParticulars\tCHQNO\tAmount\tDr / Cr\tBAL\tDr / Cr\n"
          b"01-04-2024\tATM WDL\t-\t1,500.00\tDR\t500.00\tDR\n05-04-2024\tCHQ DEP\t004512\t2,000.00 Cr\tCR\t"
          b"1,500.00\tCR\n45383\tserial\t\t10\tD\t1490\tC\n")
    write("statement_parsers", "headerless", b"01/04/2024,UPI/123456/ACME TRADERS,500.00,Dr,\"10,500.00\",Cr\n")
    write("statement_parsers", "pdf_lines",
          b"STATEMENT OF ACCOUNT\nOpening Balance 80,000.00\n"
          b"12. 01/04/2024 02/04/2024 NEFT-RENT APRIL 25,000.00 1,05,000.00\n"
          b"02/04/2024\nUPI/4455/\nKIRANA STORE\n250.00 Dr 1,04,750.00\n\nACME 9,500.00\n03/04/2024 500.00\n"
          b"04/04/2024 (1,250.00) Cr\n05/04/2024 02/04/2024 500.00 9,000.00\nRENT 500.00\nPage 1 of 2\n")
    write("statement_parsers", "pdf_words",
          b"700 30 Date\n700 80 Narration\n700 260 Chq/Ref\n700 330 Withdrawal Amt. (INR)\n700 420 Deposit\n"
          b"700 510 Balance\n680 30 01/04/2024 UPI/123/\n680 347 500.00\n680 505.4 9,500.00\n672 80 ACME TRADERS\n"
          b"650 30 02/04/2024N0912 SALARY\n650 415.4 2,000.00\n650 496.6 11,500.00Cr\n40 250 Page 1 of 2\f"
          b"760 30 03/04/2024 ATM\n760 334.2 12,750.00\n760 492.4 1,250.00Dr\n100 80 more text\n")
    write("statement_parsers", "newest_first_summary",
          b"Date,Narration,Debit,Credit,Balance\r12/04/2024,CLOSING BALANCE,,,480.00\r"
          b"12/04/2024,ATM WDL,500.00,,480.00\n12/04/2024,ATM WDL,500.00,,980.00\r\n,TOTAL,1000.00,,\n"
          b"11/04/2024,Balance B/F,,,1480.00\n10/04/2024,GAP,,20.00,1400.00\n")
    write("statement_parsers", "pdf_words_no_balance",
          b"700 30 Date\n700 80 Description\n700 350 Debit\n700 430 Credit\n690 30 01/04/2024 OPENING BALANCE\n"
          b"680 30 01/04/2024 RENT\n680 337.4 1,000.00\n665 30 02/04/2024 SALARY\n665 421.4 2,000.00\n"
          b"652 80 TOTAL\n652 337.4 1,000.00\n652 421.4 2,000.00\n")
    write("statement_parsers", "pdf_words_sheet_cut_headings",
          b"700 20 S No.\n700 44 Transaction DaNarration\n700 250 Withdrawal AmoDeposit AmountBalance (INR)\n"
          b"688 37.8 1 04/08/2026\n688 98 ACH EMI\n688 269.4 1,831.34\n688 340.2 0.00\n688 378.4 8,168.66\n"
          b"676 37.8 2 05/08/2026\n676 98 CHQ DEP\n676 286.2 0.00\n676 323.4 1,514.35\n676 378.4 9,683.01\n"
          b"664 37.8 3 06/08/2026\n664 98 SMS CHARGES -\n664 282 17.70\n664 352.8 -\n664 378.4 9,665.31\n")
    write("statement_parsers", "layout_json",
          b'{"headerRow":5,"date":0,"narration":1,"reference":-1,"debit":2,"credit":3,"amount":-1,"balance":4,'
          b'"dayFirst":true,"drCr":6,"balanceDrCr":7}')
    write("statement_parsers", "layout_json_bad", b'{"headerRow":1.5,"date":"0","dayFirst":null,"balance":1e300}')

    pdf_text_seeds()
    import_readers_seeds()


def pdf_document(objects, root, xref_stream=False, compressed=()):
    """A PDF of the given object bodies (numbered from 1) ending in a cross-reference table, or in a
    cross-reference stream (PNG-predicted rows) with the `compressed` objects inside an object stream."""
    out = b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n"
    offsets = {}
    inside = []
    for number, body in enumerate(objects, 1):
        if xref_stream and number in compressed:
            inside.append(number)
            continue
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    trailer = b"/Size %d /Root %d 0 R" % (len(objects) + 3, root)
    if not xref_stream:
        start = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
        out += b"".join(b"%010d 00000 n \n" % offsets[n] for n in range(1, len(objects) + 1))
        return out + b"trailer\n<< %s >>\nstartxref\n%d\n%%%%EOF\n" % (trailer, start)
    stream_number, xref_number = len(objects) + 1, len(objects) + 2
    header = b"".join(b"%d %d " % (n, sum(len(objects[m - 1]) + 1 for m in inside[:k])) for k, n in enumerate(inside))
    body = b"".join(objects[n - 1] + b"\n" for n in inside)
    packed = zlib.compress(header + b"\n" + body)
    offsets[stream_number] = len(out)
    out += b"%d 0 obj\n<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (
        stream_number, len(inside), len(header) + 1, len(packed), packed)
    offsets[xref_number] = len(out)
    rows, previous = b"", bytes(7)
    entries = [(0, 0, 0xFFFF)] + [(2, stream_number, inside.index(n)) if n in inside else (1, offsets[n], 0)
                                  for n in range(1, xref_number + 1)]
    for kind, field2, field3 in entries:
        row = bytes([kind]) + field2.to_bytes(4, "big") + field3.to_bytes(2, "big")
        rows += b"\x02" + bytes((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    packed = zlib.compress(rows)
    out += (b"%d 0 obj\n<< /Type /XRef /W [1 4 2] /Index [0 %d] %s /Filter /FlateDecode "
            b"/DecodeParms << /Predictor 12 /Columns 7 >> /Length %d >>\nstream\n%s\nendstream\nendobj\n") % (
        xref_number, xref_number + 1, trailer, len(packed), packed)
    return out + b"startxref\n%d\n%%%%EOF\n" % offsets[xref_number]


def stream(dictionary, data):
    return b"<< %s /Length %d >>\nstream\n%s\nendstream" % (dictionary, len(data), data)


def pdf_text_seeds():
    """Seeds that reach the object reader, the fonts and the decryption: a page tree whose fonts map their codes
    (a subset with a ToUnicode map, a two-byte identity font with widths, a Type 3 font), a form drawn with its
    matrix, an ActualText span; the same through a cross-reference stream and an object stream; and two
    encrypted files of the PDF text tests."""
    to_unicode = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
                  b"endcodespacerange 2 beginbfchar <01> <20B9> <02> <0031> endbfchar 1 beginbfrange <03> <05> "
                  b"[<0041> <D83DDE00> <00660069>] endbfrange endcmap end end")
    identity = (b"/CIDInit /ProcSet findresource begin begincmap 1 begincodespacerange <0000> <FFFF> "
                b"endcodespacerange 1 beginbfrange <0010> <0020> <0915> endbfrange endcmap end")
    content = (b"BT /F1 10 Tf 14 TL 40 760 Td (\\001\\002\\003\\004\\005) Tj T* /F2 9 Tf 5 Tw 110 Tz 2 Tc "
               b"<0010 0011 0020> Tj /F3 12 Tf 0 -20 Td [(\\001) -300 (\\002)] TJ 3 Ts (\\001) ' ET "
               b"/Span /P1 BDC BT /F1 10 Tf 1 0 0 1 300 700 Tm (\\001) Tj ET EMC q 1 0 0 1 50 50 cm /X1 Do Q")
    form = b"BT /F1 8 Tf 0 0 Td (\\002\\002) Tj ET /X1 Do"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R /F2 7 0 R /F3 9 0 R >> "
        b"/XObject << /X1 10 0 R >> /Properties << /P1 << /ActualText <FEFF0915094D> >> >> >> >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        stream(b"", content),
        b"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FirstChar 1 /LastChar 5 "
        b"/Widths [600 500 700 500 400] /ToUnicode 6 0 R >>",
        stream(b"", to_unicode),
        b"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Noto /Encoding /Identity-H /DescendantFonts [<< /Type /Font "
        b"/Subtype /CIDFontType2 /BaseFont /ABCDEF+Noto /DW 600 /W [16 [500 550] 20 30 450] >>] /ToUnicode 8 0 R >>",
        stream(b"", identity),
        b"<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] /CharProcs << >> "
        b"/Encoding << /Differences [1 /rupee /uni0031] >> /FirstChar 1 /LastChar 2 /Widths [556 556] >>",
        stream(b"/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 10 10]", form),
    ]
    write("pdf_text", "fonts_forms_actual_text.pdf", pdf_document(objects, 1))
    write("pdf_text", "xref_stream_object_stream.pdf", pdf_document(objects, 1, True, (1, 2, 3, 5, 7, 9)))
    fixtures = os.path.join(HERE, "..", "tests", "fixtures", "import", "pdf")
    for name in ("encrypted_rc4_40.pdf", "encrypted_aes_128.pdf"):
        shutil.copy(os.path.join(fixtures, name), os.path.join(HERE, "corpus", "pdf_text", name))


def import_readers_seeds():
    # import_readers: the first byte picks the file name (0 .csv, 1 .xlsx, 2 .xls, 3 .pdf, 4 .TSV, 5 no extension).
    write("import_readers", "statement_csv", b"\x00Date,Narration,Amount\n01/04/2024,Rent,-500\n")
    write("import_readers", "workbook", b"\x01" + xlsx(D))
    write("import_readers", "legacy_xls", b"\x02\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\x00\x00")
    write("import_readers", "text_named_xls", b"\x02Date\tAmount\n01/04/2024\t-500\n")
    write("import_readers", "pdf", b"\x03" + pdf([(b"", PAGE)]))
    write("import_readers", "pdf_named_tsv", b"\x04" + pdf([(b"/Filter /FlateDecode", zlib.compress(PAGE))]))
    write("import_readers", "bill_text", b"\x05Invoice No: A-1\nInvoice Date 05-06-2024\nGrand Total 1,180.00\n")


if __name__ == "__main__":
    main()
