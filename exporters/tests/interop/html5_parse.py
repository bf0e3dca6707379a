#!/usr/bin/env python3
"""html5_parse: parses HTML pages with an HTML5 parser and fails on any parse error."""
import sys

try:
    import html5lib
except ImportError:
    sys.exit("html5_parse: the html5lib module is missing (Debian: python3-html5lib, installed by scripts/install-deps)")


def main(paths):
    if not paths:
        sys.exit("usage: html5_parse.py <page> ...")
    errors = 0
    for path in paths:
        with open(path, "rb") as page:
            data = page.read()
        # Bytes, so that the page's own charset declaration decides the decoding.
        parser = html5lib.HTMLParser(strict=False)
        parser.parse(data)
        for (line, column), code, details in parser.errors:
            print(f"{path}:{line}:{column}: {code} {details or ''}".rstrip())
            errors += 1
        print(f"{path}: {len(data)} bytes, {len(parser.errors)} parse errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
