#!/usr/bin/python3
"""The same report as reportdocs_bench writes, laid out with ReportLab:
US Letter, a title block, a header band, framed rows of five Helvetica 8
cells, page numbers. Prints the seconds taken and the peak memory.

    /usr/bin/python3 reportlab_bench.py <file.pdf> [rows]
"""
import resource
import sys
import time

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas


def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    columns = ["Name", "OU Name", "Email Address", "Password Last Set", "Days Since Password Set"]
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
        cells = ["user%d" % i, "CN=u%d,OU=Staff" % i, "user%d@example.test" % i,
                 "01/02/2026 10:11:12", "%d" % (i % 90)]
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
