"""Runs the Python blocks (```python fences) of Markdown pages, one page at a time in one
namespace, in a fresh folder holding a copy of the shipped examples, as a reader would run them
in order. Fails, naming the page and the line of the block, when a block raises.

    python3 manual_examples.py PAGE... [--examples EXAMPLES_DIR]
"""

import os
import shutil
import sys
import tempfile
import traceback


def blocks(page):
    """(line, code) of every ```python block of `page`."""
    found, inside, start, lines = [], False, 0, []
    with open(page, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if not inside and line.strip() == "```python":
                inside, start, lines = True, number, []
            elif inside and line.strip().startswith("```"):
                inside = False
                found.append((start, "".join(lines)))
            elif inside:
                lines.append(line)
    return found


def run_page(page, examples):
    home = os.getcwd()
    failed = 0
    with tempfile.TemporaryDirectory(prefix="effsuite-manual-") as scratch:
        shutil.copytree(examples, scratch, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("output", "python"))
        os.chdir(scratch)
        try:
            namespace = {"__name__": "__main__"}
            for line, code in blocks(page):
                try:
                    exec(compile(code, f"{page}:{line}", "exec"), namespace)
                except Exception:
                    failed += 1
                    print(f"{page}, the block at line {line} failed:", file=sys.stderr)
                    traceback.print_exc()
        finally:
            os.chdir(home)
    return failed


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    examples = os.path.join(here, "..", "..", "examples")
    pages = []
    args = iter(argv)
    for arg in args:
        if arg == "--examples":
            examples = next(args)
        else:
            pages.append(os.path.abspath(arg))
    if not pages:
        print(__doc__, file=sys.stderr)
        return 2
    count = sum(len(blocks(p)) for p in pages)
    if count == 0:
        print("no ```python block in " + ", ".join(pages), file=sys.stderr)
        return 1
    failed = sum(run_page(p, os.path.abspath(examples)) for p in pages)
    print(f"{count} Python blocks run, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
