#!/usr/bin/python3
"""The same report as reportdocs_bench writes, laid out with ReportLab:
US Letter, a title block, a header band, framed rows of five Helvetica 8
cells, page numbers. Prints the seconds taken and the peak memory.

    /usr/bin/python3 reportlab_bench.py <file.pdf> [rows] [canvas|table]

canvas draws every line and string itself (the closest to what our writer
does); table lets ReportLab's own table layout (platypus Table, header row
repeated on each page) place the same rows.
"""
import resource
import sys
import time

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas


COLUMNS = ["Name", "OU Name", "Email Address", "Password Last Set", "Days Since Password Set"]


def cells_of(i):
    return ["user%d" % i, "CN=u%d,OU=Staff" % i, "user%d@example.test" % i, "01/02/2026 10:11:12", "%d" % (i % 90)]


def table_layout(path, rows):
    from reportlab.lib import colors
    from reportlab.platypus import Paragraph, SimpleDocTemplate, Table, TableStyle
    from reportlab.lib.styles import getSampleStyleSheet

    pages = [0]

    def number(c, doc):
        pages[0] = doc.page
        c.setFont("Helvetica", 8)
        c.drawString(300, 40, "Page - %d" % doc.page)

    doc = SimpleDocTemplate(path, pagesize=letter, leftMargin=80, rightMargin=80, topMargin=68, bottomMargin=80,
                            pageCompression=1)
    data = [COLUMNS] + [cells_of(i) for i in range(rows)]
    table = Table(data, colWidths=[(612 - 160) / len(COLUMNS)] * len(COLUMNS), repeatRows=1)
    table.setStyle(TableStyle([
        ("FONT", (0, 0), (-1, 0), "Helvetica-Bold", 8),
        ("FONT", (0, 1), (-1, -1), "Helvetica", 8),
        ("BACKGROUND", (0, 0), (-1, 0), colors.Color(228 / 255, 237 / 255, 241 / 255)),
        ("TEXTCOLOR", (0, 0), (-1, 0), colors.Color(3 / 255, 5 / 255, 69 / 255)),
        ("GRID", (0, 0), (-1, -1), 0, colors.Color(0.803922, 0.803922, 0.803922)),
    ]))
    title = Paragraph("Password Never Expire Users Report", getSampleStyleSheet()["Heading2"])
    doc.build([title, table], onFirstPage=number, onLaterPages=number)
    return pages[0]


def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    if len(sys.argv) > 3 and sys.argv[3] == "table":
        start = time.perf_counter()
        pages = table_layout(path, rows)
        print("reportlab_seconds %.4f" % (time.perf_counter() - start))
        print("reportlab_pages %d" % pages)
        print("reportlab_peak_kb %d" % resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
        return
    columns = COLUMNS
    start = time.perf_counter()
    c = canvas.Canvas(path, pagesize=letter, pageCompression=1)
    margin, width = 80, 612 - 160
    cw = width // len(columns)
    page = 1
    y = 792 - 68
    c.setFont("Helvetica-Bold", 14)
    c.drawString(80, y, "Password Never Expire Users Report")
    y = 612
    c.setFillColorRGB(228 / 255, 237 / 255, 241 / 255)
    c.rect(margin, y + 12, width, 20, stroke=0, fill=1)
    c.setFillColorRGB(3 / 255, 5 / 255, 69 / 255)
    c.setFont("Helvetica-Bold", 8)
    for k, name in enumerate(columns):
        c.drawString(margin + k * cw + 1, y + 17, name)
    c.setStrokeColorRGB(0.803922, 0.803922, 0.803922)
    c.setLineWidth(0)
    for i in range(rows):
        if y < margin:
            c.setFont("Helvetica", 8)
            c.drawString(300, 40, "Page - %d" % page)
            c.showPage()
            c.setStrokeColorRGB(0.803922, 0.803922, 0.803922)
            c.setLineWidth(0)
            page += 1
            y = 712
        cells = cells_of(i)
        c.line(margin, y - 5, 612 - margin, y - 5)
        c.line(margin, y + 15, margin, y - 5)
        c.line(612 - margin, y + 15, 612 - margin, y - 5)
        for k in range(1, len(columns)):
            c.line(margin + k * cw, y + 15, margin + k * cw, y - 5)
        c.setFillColorRGB(0, 0, 0)
        c.setFont("Helvetica", 8)
        for k, text in enumerate(cells):
            c.drawString(margin + k * cw + 1, y, text)
        y -= 15
    c.setFont("Helvetica", 8)
    c.drawString(300, 40, "Page - %d" % page)
    c.save()
    print("reportlab_seconds %.4f" % (time.perf_counter() - start))
    print("reportlab_pages %d" % page)
    print("reportlab_peak_kb %d" % resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)


if __name__ == "__main__":
    main()
