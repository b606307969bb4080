#!/usr/bin/python3
"""The module's documentation as ansible-doc gives it, read whole.

Every option has a description of whole sentences, a type, and appears in ansible-doc's
text; every setting names its number; RETURN's values have a sample, lists their
elements; the attributes name check and diff mode. Usage: check_module_doc.py DOC_JSON DOC_TEXT
"""
import json
import sys

# What ansible-core's files fragment gives every module that takes file arguments.
FILE_OPTIONS = {'mode', 'owner', 'group', 'seuser', 'serole', 'selevel', 'setype', 'attributes',
                'unsafe_writes'}
SETTINGS = ['company_name', 'street_address', 'city', 'state_zip', 'company_phone',
            'first_invoice_number', 'tax_percent', 'payable_to']


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        entry = json.load(f)['dornake_config']
    with open(sys.argv[2], encoding='utf-8') as f:
        text = ' '.join(f.read().split())
    doc, returned = entry['doc'], entry['return']
    problems = []
    for key in ('short_description', 'description', 'author', 'version_added', 'requirements',
                'notes', 'attributes'):
        if not doc.get(key):
            problems.append('no %s' % key)
    for name, option in doc['options'].items():
        if name in FILE_OPTIONS:
            continue  # ansible-core's own words
        lines = option.get('description')
        if not isinstance(lines, list) or not all(isinstance(s, str) for s in lines):
            problems.append('%s: description is %r, not a list of texts' % (name, lines))
            continue
        for line in lines:
            if not line.endswith('.'):
                problems.append('%s: "%s" is no whole sentence' % (name, line))
            shown = ' '.join(line.replace('C(', '`').split())
            if shown.split('`')[0] not in text:
                problems.append('%s: "%s" is not in ansible-doc\'s text' % (name, line))
        if not option.get('type'):
            problems.append('%s: no type' % name)
    # A description cut at a comma used to leave keys such as "the company name.".
    unknown = set(doc['options']) - set(SETTINGS) - {'path', 'executable', 'create', 'backup',
                                                     'lock_timeout'} - FILE_OPTIONS
    if unknown:
        problems.append('options no module has: %s' % sorted(unknown))
    for n, name in enumerate(SETTINGS, 1):
        option = doc['options'].get(name)
        if option is None:
            problems.append('no option %s' % name)
        elif not option['description'][0].startswith('Setting %d, ' % n):
            problems.append('%s: does not begin "Setting %d, "' % (name, n))
        elif option['type'] != 'raw':
            problems.append('%s: type %s, not raw' % (name, option['type']))
    for name, value in returned.items():
        if 'sample' not in value:
            problems.append('RETURN %s: no sample' % name)
        if value.get('type') == 'list' and not value.get('elements'):
            problems.append('RETURN %s: a list without elements' % name)
    missing = FILE_OPTIONS - set(doc['options'])
    if missing:
        problems.append('no file options %s' % sorted(missing))
    for mode in ('check_mode', 'diff_mode'):
        if doc.get('attributes', {}).get(mode, {}).get('support') != 'full':
            problems.append('attribute %s is not full' % mode)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
