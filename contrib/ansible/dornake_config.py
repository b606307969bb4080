#!/usr/bin/python3
# An Ansible module that keeps the settings of DORNAKE.CFG through dornake-setup itself:
# `--show --json` to read them and `--set` to change them, so the file's format is known
# in one place only, the program.

DOCUMENTATION = r'''
---
module: dornake_config
short_description: Keep the settings of the Dornake invoicing application's DORNAKE.CFG
description:
  - Reads and changes the eight settings of C(DORNAKE.CFG) with C(dornake-setup --show --json)
    and C(dornake-setup --set), which save through the same save as the full-screen program.
  - Only the settings given are changed; when they already hold their values nothing is
    written and the task reports no change.
  - Supports check mode (C(--dry-run)) and diff mode.
options:
  path:
    description: The folder that holds C(DORNAKE.CFG).
    type: path
    required: true
  executable:
    description: The dornake-setup program; by default it is looked for on PATH.
    type: path
  lock_timeout:
    description:
      - Seconds a change waits while another program holds a lock on C(DORNAKE.CFG)
        (C(dornake-setup --wait)); then the task fails with C(Permission denied) and the file
        is left as it was. C(0) waits not at all; by default the program's own 5 seconds.
    type: int
  company_name: {description: Setting 1, the company name., type: str}
  street_address: {description: Setting 2, the street address., type: str}
  city: {description: Setting 3, the city., type: str}
  state_zip: {description: 'Setting 4, the state and ZIP code (FL 34208).', type: str}
  company_phone: {description: Setting 5, the company phone number., type: str}
  first_invoice_number: {description: Setting 6, the first invoice number., type: str}
  tax_percent: {description: 'Setting 7, the tax rate as a fraction (.07).', type: str}
  payable_to: {description: Setting 8, the name cheques are made payable to., type: str}
'''

EXAMPLES = r'''
- name: The shop's name and tax rate
  dornake_config:
    path: /srv/dornake
    company_name: Smith, Jones & Co
    tax_percent: ".06"
'''

RETURN = r'''
settings:
  description: The eight settings after the task, by name.
  returned: success
  type: dict
changed_settings:
  description: The names of the settings that were (or in check mode would be) changed.
  returned: success
  type: list
'''

import json

from ansible.module_utils.basic import AnsibleModule

SETTINGS = ('company_name', 'street_address', 'city', 'state_zip', 'company_phone',
            'first_invoice_number', 'tax_percent', 'payable_to')


def as_text(settings):
    return ''.join('%s: %s\n' % (name, json.dumps(value, ensure_ascii=False))
                   for name, value in settings.items())


def main():
    options = dict(path=dict(type='path', required=True), executable=dict(type='path'),
                   lock_timeout=dict(type='int'))
    options.update((name, dict(type='str')) for name in SETTINGS)
    module = AnsibleModule(argument_spec=options, supports_check_mode=True)

    lock_timeout = module.params['lock_timeout']
    if lock_timeout is not None and not 0 <= lock_timeout <= 86400:
        module.fail_json(msg='lock_timeout must be from 0 to 86400 seconds, not %d' % lock_timeout)
    program = module.params['executable'] or module.get_bin_path('dornake-setup', required=True)
    command = [program, '--directory=' + module.params['path'], '--json']
    wanted = [(name, module.params[name]) for name in SETTINGS if module.params[name] is not None]
    if wanted:
        for name, value in wanted:
            command.append('--set=%s=%s' % (name, value))
        if module.check_mode:
            command.append('--dry-run')
        # Only a change waits for the file: reading it takes no lock.
        if lock_timeout is not None:
            command.append('--wait=%d' % lock_timeout)
    else:
        command.append('--show')

    # Values are UTF-8, whatever locale the managed host runs modules in.
    rc, out, err = module.run_command(command, environ_update={'LC_ALL': 'C.UTF-8'})
    if rc != 0:
        module.fail_json(msg=err.strip() or 'dornake-setup failed with status %d' % rc,
                         rc=rc, stdout=out, stderr=err, cmd=command)
    try:
        answer = json.loads(out)
    except ValueError:
        module.fail_json(msg='dornake-setup gave no JSON', rc=rc, stdout=out, stderr=err)

    if not wanted:
        module.exit_json(changed=False, settings=answer, changed_settings=[])
    result = dict(changed=answer['changed'], settings=answer['after'],
                  changed_settings=answer['changed_settings'])
    if module._diff:
        header = module.params['path'].rstrip('/') + '/DORNAKE.CFG'
        result['diff'] = dict(before=as_text(answer['before']), after=as_text(answer['after']),
                              before_header=header, after_header=header)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
