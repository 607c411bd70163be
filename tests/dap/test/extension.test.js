// The editor extension's debugger entry: its command line and its first launch
// configuration, with the editor's variables filled in, debug a program.
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');
const h = require('./helpers');

const extensionFolder = path.join(__dirname, '..', '..', '..', 'editors', 'vscode');
const extension = JSON.parse(fs.readFileSync(path.join(extensionFolder, 'package.json'), 'utf8'));

describe('editor extension', function () {
  const debuggerEntry = extension.contributes.debuggers.find((d) => d.type === 'tervix');
  const adapter = path.join(extensionFolder, debuggerEntry.program);

  it('contributes the language for .tvx files and the tervix debugger with its adapter program', function () {
    const language = extension.contributes.languages.find((l) => l.id === 'tervix');
    assert.ok(language.extensions.includes('.tvx'));
    assert.ok(fs.statSync(adapter).mode & 0o111, 'the adapter program is executable');
    const grammar = extension.contributes.grammars.find((g) => g.language === 'tervix');
    const rules = JSON.parse(fs.readFileSync(path.join(extensionFolder, grammar.path), 'utf8'));
    assert.strictEqual(rules.scopeName, grammar.scopeName);
  });

  it('debugs a program with its first launch configuration', async function () {
    // Started as the editor starts it: the program of the debugger entry, relative to the
    // extension's folder (a script: its shell runs it), with orldbg named by ORLDBG.
    assert.strictEqual(debuggerEntry.args, undefined);
    const client = new DebugClient('/bin/sh', adapter, debuggerEntry.type,
      { cwd: h.scratchFolder(), env: { ...process.env, ORLDBG: h.orldbg } });
    client.defaultTimeout = 15000;  // the launch builds the program first
    await client.start();
    try {
      const fill = (value) => typeof value === 'string'
        ? value.replace('${file}', h.program('basics')).replace('${workspaceFolder}', path.dirname(h.program('basics')))
        : value;
      const configuration = Object.fromEntries(
        Object.entries(debuggerEntry.initialConfigurations[0]).map(([k, v]) => [k, fill(v)]));
      for (const name of debuggerEntry.configurationAttributes.launch.required)
        assert.ok(name in configuration, `${name} is in the configuration`);
      const ended = client.waitForEvent('exited');
      await client.initializeRequest();
      const initialized = client.waitForEvent('initialized');
      await client.launchRequest(configuration);
      await initialized;
      await client.configurationDoneRequest();
      assert.strictEqual((await ended).body.exitCode, 3);
    } finally {
      await client.stop();
    }
  });
});
