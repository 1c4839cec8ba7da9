# Reads a Moodle XML file with Python's own XML parser and prints each
# question as the lines of gift.js beside it (Q S C B N F), plus
#   P <name>                a file (picture) embedded in the question text
# HTML texts are read with Python's own unescaping: tags dropped, <br> and
# the end of a paragraph or <pre> a line end.
import html
import re
import sys
import xml.etree.ElementTree as ET


def text(t):
    return (t or "").replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def plain(element):
    if element is None:
        return ""
    raw = element.findtext("text") or ""
    if element.get("format") in ("html", "moodle_auto_format"):
        raw = re.sub(r"<br\s*/?>|</p>|</div>", "\n", raw)
        raw = re.sub(r"<[^>]*>", "", raw)
        raw = html.unescape(raw)
    return raw.strip("\n").rstrip()


types = {"multichoice": "MC", "truefalse": "TF", "shortanswer": "Short", "numerical": "Numerical"}
for q in ET.parse(sys.argv[1]).getroot().findall("question"):
    kind = q.get("type")
    if kind == "category":
        print("Q\tCategory\t" + text(q.findtext("category/text")))
        continue
    print("Q\t" + types.get(kind, kind) + "\t" + text(q.findtext("name/text")))
    print("S\t" + text(plain(q.find("questiontext"))))
    for f in q.findall("questiontext/file"):
        print("P\t" + text(f.get("name")))
    answers = q.findall("answer")
    if kind == "truefalse":
        right = [a.findtext("text") for a in answers if float(a.get("fraction")) == 100]
        print("B\t" + right[0])
    elif kind == "numerical":
        a = answers[0]
        tolerance = float(a.findtext("tolerance") or "0")
        print("N\t" + a.findtext("text") + (":" + a.findtext("tolerance") if tolerance else ""))
    else:
        for a in answers:
            print("C\t" + ("1" if float(a.get("fraction")) == 100 else "0") + "\t" + text(plain(a)))
        if kind == "shortanswer":
            print("U\t" + (q.findtext("usecase") or "0"))
    feedback = plain(q.find("generalfeedback"))
    if feedback:
        print("F\t" + text(feedback))
