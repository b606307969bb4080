#!/usr/bin/python
# -*- coding: utf-8 -*-

# Copyright: (c) 2026, dornake-setup maintainers
# MIT License (see LICENSE in the source, or https://opensource.org/license/mit)

# Keeps the settings of DORNAKE.CFG through dornake-setup itself (--show --json to read
# them, --set-from to change them), so that the file's format is known in one place only.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: dornake_config
short_description: Keep the settings of the Dornake invoicing application's DORNAKE.CFG
version_added: "1.1.0"
description:
  - Reads and changes the eight settings of C(DORNAKE.CFG) with C(dornake-setup --show --json)
    and C(dornake-setup --set-from), which save through the same save as the full-screen
    program.
  - Only the settings given are changed; when they already hold their values nothing is
    written and the task reports no change.
  - Every setting is text. A value that YAML made into something else (a number from
    C(.06) or C(0012), a boolean from C(yes)) fails the task before anything is written,
    so that the file never holds a value other than the playbook's.
author:
  - dornake-setup maintainers (@dornake-setup)
extends_documentation_fragment:
  - ansible.builtin.files
requirements:
  - dornake-setup 1.2.0 or later on the managed host (the module uses its --set-from).
attributes:
  check_mode:
    description: Can run in check mode and return changed status prediction without modifying target.
    support: full
  diff_mode:
    description: Will return details on what has changed (or possibly needs changing in check_mode), when in diff mode.
    support: full
  platform:
    description: Target OS/families that can be operated against.
    support: full
    platforms: posix
  safe_file_operations:
    description: Uses Ansible's strict file operation functions to ensure proper permissions and avoid data corruption.
    support: partial
    details: The settings are saved by dornake-setup itself, whole and under its locks; C(owner), C(group), C(mode), C(attributes) and the SELinux context are then applied as every file module applies them.
options:
  path:
    description:
      - The folder that holds C(DORNAKE.CFG).
      - With C(create), a missing folder is made, and the folders above it, as M(ansible.builtin.lineinfile) makes them.
      - C(owner), C(group), C(mode), C(attributes) and the SELinux options apply to C(DORNAKE.CFG), not to the folder.
    type: path
    required: true
  executable:
    description:
      - The dornake-setup program.
      - By default it is looked for on the managed host's C(PATH).
    type: path
  create:
    description:
      - Make C(DORNAKE.CFG) when it is missing, the settings not given empty, and its folder when that is missing.
      - Without it a missing file fails the task.
    type: bool
    default: false
    version_added: "1.2.0"
  backup:
    description:
      - Keep the old file beside it, as C(DORNAKE.CFG.<date>@<time>~), when the task changes it.
      - Its name is returned as C(backup_file).
    type: bool
    default: false
    version_added: "1.2.0"
  lock_timeout:
    description:
      - How many seconds a change waits while another program (the form, another task) holds a
        lock on C(DORNAKE.CFG) (C(dornake-setup --wait)); then the task fails with
        C(Permission denied) and the file is left as it was.
      - From 0 to 86400 seconds; C(0) waits not at all; 5 by default, the program's own.
      - Reading the settings takes no lock and never waits.
    type: int
    version_added: "1.2.0"
  company_name:
    description:
      - Setting 1, the company name.
      - A string; quote a value that YAML would take for a number or a boolean.
    type: raw
  street_address:
    description:
      - Setting 2, the street address.
    type: raw
  city:
    description:
      - Setting 3, the city.
    type: raw
  state_zip:
    description:
      - Setting 4, the state and ZIP code, as in C(FL 34208).
    type: raw
  company_phone:
    description:
      - Setting 5, the company phone number.
    type: raw
  first_invoice_number:
    description:
      - Setting 6, the first invoice number.
      - Quote it, C("0012"); unquoted, YAML reads C(0012) as the octal number 10.
    type: raw
  tax_percent:
    description:
      - Setting 7, the tax rate as a decimal fraction, as in C(.07).
      - Quote it, C(".07"); unquoted, YAML reads it as the number 0.07.
    type: raw
  payable_to:
    description:
      - Setting 8, the name cheques are made payable to.
    type: raw
notes:
  - Each setting takes a string only. Values that YAML turns into numbers or booleans
    (C(.06), C(0012), C(1e3), C(yes), C(no), C(on), C(off)) are refused with the advice to quote
    them, and nothing is written.
  - A value ending in a line feed is refused, as a C(|) block gives one; use C(|-) or a quoted
    string.
  - Settings are stored in code page 437; a character that code page lacks is refused by the
    program, with its reason.
  - Runs that save the same file take turns, through the program's locks on it, and each changes
    only its own settings, so two tasks that change different settings of one file both land.
'''

EXAMPLES = r'''
- name: The shop's name and tax rate
  dornake_config:
    path: /srv/dornake
    company_name: Smith, Jones & Co
    tax_percent: ".06"

- name: A new shop, made from nothing, with a backup of every later change
  dornake_config:
    path: /srv/shops/venice
    create: true
    backup: true
    company_name: Dornake Venice
    city: Venice
    first_invoice_number: "0001"

- name: Read the settings
  dornake_config:
    path: /srv/dornake
  register: shop

- name: Show the tax rate
  ansible.builtin.debug:
    msg: "{{ shop.settings.tax_percent }}"
'''

RETURN = r'''
settings:
  description: The eight settings after the task (in check mode, as they would be), by name.
  returned: success
  type: dict
  sample:
    company_name: Smith, Jones & Co
    street_address: 1428 Tamiami Trail
    city: Bradenton
    state_zip: FL 34208
    company_phone: (941) 555-0142
    first_invoice_number: "1001"
    tax_percent: ".07"
    payable_to: Smith, Jones & Co
changed_settings:
  description: The names of the settings that were (or in check mode would be) changed.
  returned: success
  type: list
  elements: str
  sample: [tax_percent, city]
created:
  description: Whether the task made (or in check mode would make) DORNAKE.CFG.
  returned: success
  type: bool
  sample: false
backup_file:
  description: The backup of the old file, made because C(backup) was given and the file changed.
  returned: changed and backup made
  type: str
  sample: /srv/dornake/DORNAKE.CFG.2026-12-25@19:30:00~
'''

import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.six import string_types

SETTINGS = ('company_name', 'street_address', 'city', 'state_zip', 'company_phone',
            'first_invoice_number', 'tax_percent', 'payable_to')
# What a quoted value looks like, for the advice of a refusal.
QUOTED = dict(tax_percent='".06"', first_invoice_number='"0012"', company_phone='"5550100"')
# dornake-setup --wait's seconds (its option table's range).
LOCK_TIMEOUT_RANGE = (0, 86400)


def refusal(name, value):
    """Why `value` of setting `name` is not stored as given, or None."""
    if not isinstance(value, string_types):
        if isinstance(value, bool):
            kind = 'a boolean'
        elif isinstance(value, int):
            kind = 'an integer'
        elif isinstance(value, float):
            kind = 'a number'
        else:
            kind = 'a ' + type(value).__name__
        return ('%s: the value is %s (%r), not a string: YAML or the inventory converted '
                'what was written; quote the value as the file should hold it, as in %s: %s'
                % (name, kind, value, name, QUOTED.get(name, '"yes"')))
    if value.endswith('\n'):
        return ('%s: the value ends with a line feed (a YAML | block keeps one); '
                'use |- or a quoted string' % name)
    return None


def as_text(settings):
    return ''.join('%s: %s\n' % (name, json.dumps(settings[name], ensure_ascii=False))
                   for name in SETTINGS if name in settings)


def refusals(module, wanted):
    refused = [why for why in (refusal(name, value) for name, value in wanted.items()) if why]
    lock_timeout = module.params['lock_timeout']
    least, most = LOCK_TIMEOUT_RANGE
    if lock_timeout is not None and not least <= lock_timeout <= most:
        refused.append('lock_timeout must be from %d to %d seconds, not %d'
                       % (least, most, lock_timeout))
    return refused


def run_program(module, wanted):
    """dornake-setup's answer as JSON, and whether it was asked to change the file."""
    program = module.params['executable'] or module.get_bin_path('dornake-setup', required=True)
    command = [program, '--directory=' + module.params['path'], '--json']
    data = None
    if wanted or module.params['create']:
        # The values go as JSON on standard input: exact, whatever the locale or their text.
        command.append('--set-from=-')
        data = json.dumps(wanted)
        for flag in ('create', 'backup'):
            if module.params[flag]:
                command.append('--' + flag)
        if module.check_mode:
            command.append('--dry-run')
        # Only a change waits for the file: reading it takes no lock.
        if module.params['lock_timeout'] is not None:
            command.append('--wait=%d' % module.params['lock_timeout'])
    else:
        command.append('--show')

    rc, out, err = module.run_command(command, data=data, environ_update={'LC_ALL': 'C.UTF-8'})
    if rc != 0:
        module.fail_json(msg=err.strip() or 'dornake-setup failed with status %d' % rc,
                         rc=rc, stdout=out, stderr=err, cmd=command)
    try:
        return json.loads(out), data is not None
    except ValueError:
        module.fail_json(msg='dornake-setup gave no JSON', rc=rc, stdout=out, stderr=err)


def would_create(wanted):
    """The answer a dry run would give in a folder not made yet: a new file."""
    after = dict((name, wanted.get(name, '')) for name in SETTINGS)
    return dict(changed=True, created=True, after=after, before=dict.fromkeys(SETTINGS, ''),
                changed_settings=[name for name in SETTINGS if after[name]])


def make_folder(module):
    """Makes the folder and those above it, as lineinfile makes a missing file's; whether
    it was missing (in check mode nothing is made)."""
    folder = module.params['path']
    if os.path.isdir(folder):
        return False
    if not module.check_mode:
        try:
            os.makedirs(folder)
        except OSError as e:
            module.fail_json(msg='cannot make the folder %s: %s' % (folder, e.strerror))
    return True


def main():
    options = dict(
        path=dict(type='path', required=True),
        executable=dict(type='path'),
        create=dict(type='bool', default=False),
        backup=dict(type='bool', default=False),
        lock_timeout=dict(type='int'),
    )
    options.update((name, dict(type='raw')) for name in SETTINGS)
    module = AnsibleModule(argument_spec=options, supports_check_mode=True,
                           add_file_common_args=True)

    wanted = dict((name, module.params[name]) for name in SETTINGS
                  if module.params[name] is not None)
    refused = refusals(module, wanted)
    if refused:
        module.fail_json(msg='; '.join(refused), changed=False)

    made = module.params['create'] and make_folder(module)
    if made and module.check_mode:
        answer, changes = would_create(wanted), True
    else:
        answer, changes = run_program(module, wanted)

    cfg = os.path.join(module.params['path'], 'DORNAKE.CFG')
    if not changes:
        result = dict(changed=False, settings=answer, changed_settings=[], created=False)
    else:
        result = dict(changed=answer['changed'], settings=answer['after'],
                      changed_settings=answer['changed_settings'], created=answer['created'])
        if answer.get('backup_file'):
            result['backup_file'] = answer['backup_file']
    diffs = []
    if changes and module._diff:
        diffs.append(dict(
            before='' if answer['created'] else as_text(answer['before']),
            after=as_text(answer['after']),
            before_header='(absent)' if answer['created'] else cfg, after_header=cfg))
    # Owner, group, mode, attributes and SELinux context as every file module applies them
    # (in check mode only told); a file check mode would make does not exist to be told of.
    if not (module.check_mode and result['created']):
        attributes = dict(before=dict(path=cfg), after=dict(path=cfg))
        file_args = module.load_file_common_arguments(module.params, path=cfg)
        result['changed'] = module.set_fs_attributes_if_different(
            file_args, result['changed'], attributes)
        if len(attributes['before']) > 1 or len(attributes['after']) > 1:
            diffs.append(attributes)
    if diffs and module._diff:
        result['diff'] = diffs[0] if len(diffs) == 1 else diffs
    module.exit_json(**result)


if __name__ == '__main__':
    main()
