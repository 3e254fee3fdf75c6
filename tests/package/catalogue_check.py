#!/usr/bin/env python3
"""Every text the sources hand to the translation has an English translation in its catalogue.

    catalogue_check.py ROOT

The library's texts (translated("...") and the player's say(state, SMF_REPORT_..., "...")) belong
to po/smf_song/en.po, the programs' (_("...")) to po/smfplay/en.po. A text added to the sources
without its English fails here, with the text to add."""
import ast
import glob
import os
import re
import sys

LITERAL = r'"(?:[^"\\\n]|\\.)*"'
GROUP = r'(' + LITERAL + r'(?:\s*' + LITERAL + r')*)'
DOMAINS = {
    'smf_song': (['player/*.cpp', 'writer/*.cpp', 'reader/*.cpp', 'platform/*.cpp', 'platform/*/*.cpp',
                  'platform/backends/*/*.cpp'],
                 [r'(?<![\w])translated\(\s*' + GROUP + r'\s*\)',
                  r'(?<![\w])say\([^,;]+,\s*SMF_REPORT_(?!POSITION)\w+,\s*' + GROUP]),
    'smfplay': (['app/*.cpp', 'app/smfplay/*.cpp', 'app/smfrec/*.cpp'],
                [r'(?<![\w])N?_\(\s*' + GROUP + r'\s*\)']),
}


def c_text(group):
    return ''.join(ast.literal_eval(part.replace('\\b', '\\x08')) for part in re.findall(LITERAL, group))


def po_ids(path):
    ids, current, translated = {}, None, None
    state = None
    for line in open(path, encoding='utf-8'):
        line = line.strip()
        if line.startswith('msgid '):
            if current is not None:
                ids[current] = translated
            current, translated, state = c_text(line[6:]), '', 'id'
        elif line.startswith('msgstr '):
            translated, state = c_text(line[7:]), 'str'
        elif line.startswith('"'):
            if state == 'id':
                current += c_text(line)
            elif state == 'str':
                translated += c_text(line)
    if current is not None:
        ids[current] = translated
    return ids


def main(root):
    missing = []
    for domain, (patterns, calls) in DOMAINS.items():
        known = po_ids(os.path.join(root, 'po', domain, 'en.po'))
        for pattern in patterns:
            for path in sorted(glob.glob(os.path.join(root, pattern))):
                source = open(path, encoding='utf-8').read()
                for call in calls:
                    for match in re.finditer(call, source):
                        text = c_text(match.group(1))
                        if not known.get(text):
                            missing.append((domain, os.path.relpath(path, root), text))
    for domain, path, text in missing:
        print(f'po/{domain}/en.po has no English for {text!r} ({path})')
    if missing:
        return 1
    print('every text handed to the translation has its English')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
