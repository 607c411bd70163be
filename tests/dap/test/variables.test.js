// Arrays paged through the library's exploded arrays, objects by member with the super
// class as a group, evaluation, hex display, and setVariable reaching the program.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./helpers');

describe('variables', function () {
  let client;
  let frame;
  beforeEach(async function () {
    client = await h.startClient();
    await h.launchToBreakpoint(client, 'basics', [{ line: 21 }]);
    await h.stoppedEvent(client);
    frame = await h.topFrame(client);
  });
  afterEach(async function () { await client.stop(); });

  it('pages a 10,000-element array', async function () {
    const locals = await h.scopeVariables(client, frame.id, 'Locals');
    assert.strictEqual(locals.aBig.indexedVariables, 10000);
    const page = await client.variablesRequest({
      variablesReference: locals.aBig.variablesReference, filter: 'indexed', start: 9950, count: 100,
    });
    const names = page.body.variables.map((v) => v.name);
    assert.strictEqual(names.length, 50, 'the page ends with the array');
    assert.strictEqual(names[0], '[9951]');
    assert.strictEqual(page.body.variables[0].value, '19902');
    assert.strictEqual(page.body.variables[49].name, '[10000]');
    assert.strictEqual(page.body.variables[49].value, '20000');
    assert.strictEqual(page.body.variables[49].evaluateName, 'aBig[10000]');
    const first = await client.variablesRequest({
      variablesReference: locals.aBig.variablesReference, start: 0, count: 2,
    });
    assert.deepStrictEqual(first.body.variables.map((v) => [v.name, v.value]), [['[1]', '2'], ['[2]', '4']]);
  });

  it('shows an object\'s members, its super class as a group of its own', async function () {
    const locals = await h.scopeVariables(client, frame.id, 'Locals');
    const members = await client.variablesRequest({ variablesReference: locals.oDog.variablesReference });
    const byName = Object.fromEntries(members.body.variables.map((v) => [v.name, v]));
    // The super class is named as the agent names classes (its letter case is the agent's).
    const superName = Object.keys(byName).find((n) => n.toUpperCase() === 'ANIMAL');
    assert.deepStrictEqual(Object.keys(byName), ['cName', 'nAge', superName]);
    assert.strictEqual(byName.cName.value, 'Rex');
    assert.strictEqual(byName.cName.evaluateName, 'oDog:cName');
    assert.strictEqual(byName.nAge.value, '4');
    assert.strictEqual(byName[superName].presentationHint.kind, 'baseClass');
    const inherited = await client.variablesRequest({ variablesReference: byName[superName].variablesReference });
    assert.deepStrictEqual(inherited.body.variables.map((v) => [v.name, v.value, v.evaluateName]),
      [['cSound', '...', 'oDog:cSound']]);
    await client.setVariableRequest({ variablesReference: byName[superName].variablesReference, name: 'cSound', value: '"woof"' });
    const sound = await client.evaluateRequest({ expression: 'oDog:cSound', frameId: frame.id, context: 'watch' });
    assert.strictEqual(sound.body.result, 'woof', 'an inherited member is changed in the object');
  });

  it('evaluates for watches, hovers and the console, with hex on request', async function () {
    const watch = await client.evaluateRequest({ expression: 'nTotal * 2', frameId: frame.id, context: 'watch' });
    assert.strictEqual(watch.body.result, '110');
    const hover = await client.evaluateRequest({ expression: 'cLabel', frameId: frame.id, context: 'hover' });
    assert.strictEqual(hover.body.result, 'sum');
    const hex = await client.evaluateRequest({ expression: 'nTotal', frameId: frame.id, context: 'repl', format: { hex: true } });
    assert.match(hex.body.result, /^0x0*37$/i);
    const array = await client.evaluateRequest({ expression: 'aBig', frameId: frame.id, context: 'repl' });
    assert.strictEqual(array.body.indexedVariables, 10000);
    const elements = await client.variablesRequest({ variablesReference: array.body.variablesReference, start: 4, count: 2 });
    assert.deepStrictEqual(elements.body.variables.map((v) => [v.name, v.value]), [['[5]', '10'], ['[6]', '12']]);
    await assert.rejects(client.evaluateRequest({ expression: 'nNowhere + 1', frameId: frame.id, context: 'watch' }),
      /NNOWHERE/);
    await assert.rejects(client.evaluateRequest({ expression: '1 +', frameId: frame.id, context: 'watch' }),
      /syntax/);
  });

  it('runs orldbg commands given with -exec in the console', async function () {
    const printed = await client.evaluateRequest({ expression: '-exec print nTotal', frameId: frame.id, context: 'repl' });
    assert.match(printed.body.result, /nTotal = 55/);
    const wrong = await client.evaluateRequest({ expression: '-exec frob', frameId: frame.id, context: 'repl' });
    assert.match(wrong.body.result, /Undefined command/);
    const stopped = h.stoppedEvent(client);
    await client.evaluateRequest({ expression: '-exec next', frameId: frame.id, context: 'repl' });
    assert.strictEqual((await stopped).body.reason, 'step');
    assert.strictEqual((await h.topFrame(client)).line, 22, 'the client reads the new position');
    await assert.rejects(client.evaluateRequest({ expression: '-exec print nTotal', frameId: frame.id, context: 'watch' }),
      /-exec|syntax/i, 'only the console takes commands');
  });

  it('changes a variable and the program goes on with the new value', async function () {
    const output = h.collectOutput(client, 'stdout');
    const scopes = await client.scopesRequest({ frameId: frame.id });
    const locals = scopes.body.scopes.find((s) => s.name === 'Locals');
    const changed = await client.setVariableRequest({ variablesReference: locals.variablesReference, name: 'nTotal', value: '100' });
    assert.strictEqual(changed.body.value, '100');
    const element = await client.variablesRequest({ variablesReference: locals.variablesReference });
    const aBig = element.body.variables.find((v) => v.name === 'aBig');
    await client.setVariableRequest({ variablesReference: aBig.variablesReference, name: '[10000]', value: '7' });
    await assert.rejects(client.setVariableRequest({ variablesReference: locals.variablesReference, name: 'nTotal', value: '1 +' }));
    const ended = client.waitForEvent('terminated');
    await client.continueRequest({ threadId: 1 });
    await ended;
    assert.match(output.text, /sum 100\n/);
    assert.match(output.text, /twice 200 7 Rex/);
  });
});

describe('nested values', function () {
  let client;
  beforeEach(async function () { client = await h.startClient(); });
  afterEach(async function () { await client.stop(); });

  // The children of a variable, by name.
  async function open(reference) {
    const answer = await client.variablesRequest({ variablesReference: reference });
    return Object.fromEntries(answer.body.variables.map((v) => [v.name, v]));
  }

  it('opens arrays in arrays and in objects, and changes their elements', async function () {
    const output = h.collectOutput(client, 'stdout');
    await h.launchToBreakpoint(client, 'nested', [{ line: 8 }]);
    await h.stoppedEvent(client);
    const frame = await h.topFrame(client);
    const locals = await h.scopeVariables(client, frame.id, 'Locals');
    const grid = await open(locals.aGrid.variablesReference);
    const inner = await open((await open(grid['[2]'].variablesReference))['[2]'].variablesReference);
    assert.deepStrictEqual(Object.values(inner).map((v) => [v.evaluateName, v.value]),
      [['aGrid[2][2][1]', '4'], ['aGrid[2][2][2]', '5']]);
    const box = await open(grid['[3]'].variablesReference);
    const items = await open(box.aItems.variablesReference);
    assert.strictEqual(items['[1]'].value, 'pen');
    const pair = items['[2]'];
    assert.strictEqual(pair.evaluateName, 'aGrid[3]:aItems[2]');
    await client.setVariableRequest({ variablesReference: (await open(grid['[2]'].variablesReference))['[2]'].variablesReference, name: '[1]', value: '40' });
    await client.setVariableRequest({ variablesReference: pair.variablesReference, name: '[2]', value: '80' });
    const ended = client.waitForEvent('terminated');
    await client.continueRequest({ threadId: 1 });
    await ended;
    assert.match(output.text, /3 40 80/);
  });
});

describe('tables', function () {
  it('shows the current area\'s fields and every open work area', async function () {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orldbg-dap-tables-'));
    const client = await h.startClient();
    try {
      await h.launchToBreakpoint(client, 'tables', [{ line: 13 }], { cwd: folder });
      await h.stoppedEvent(client);
      const frame = await h.topFrame(client);
      const fields = await h.scopeVariables(client, frame.id, 'Fields');
      assert.deepStrictEqual(Object.values(fields).map((v) => [v.name, v.value]), [['TOWN', 'Lyon']]);
      const areas = await h.scopeVariables(client, frame.id, 'Work areas');
      assert.deepStrictEqual(Object.values(areas).map((v) => [v.name, v.value]),
        [['PEOPLE', 'area 1'], ['TOWNS', 'area 2, current']]);
      const age = await client.evaluateRequest({ expression: 'people->AGE', frameId: frame.id, context: 'watch' });
      assert.strictEqual(age.body.result, '42');
    } finally {
      await client.stop();
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('scopes of storage classes', function () {
  it('shows statics, privates and publics in their own scopes, changeable', async function () {
    const client = await h.startClient();
    try {
      const output = h.collectOutput(client, 'stdout');
      await h.launchToBreakpoint(client, 'scopes', [{ line: 14 }]);
      await h.stoppedEvent(client);
      const frame = await h.topFrame(client);
      const expected = {
        Locals: [],
        Statics: [['s_nCalls', '1'], ['s_nFile', '5']],
        Privates: [['p_nLevel', '1']],
        Publics: [['g_cName', 'global']],
      };
      for (const [scope, rows] of Object.entries(expected)) {
        const variables = await h.scopeVariables(client, frame.id, scope);
        assert.deepStrictEqual(Object.values(variables).map((v) => [v.name, v.value]), rows, scope);
      }
      const scopes = await client.scopesRequest({ frameId: frame.id });
      const privates = scopes.body.scopes.find((s) => s.name === 'Privates');
      await client.setVariableRequest({ variablesReference: privates.variablesReference, name: 'p_nLevel', value: '9' });
      const ended = client.waitForEvent('terminated');
      await client.continueRequest({ threadId: 1 });
      await ended;
      assert.match(output.text, /5 1 9 global\nafter 9/);
    } finally {
      await client.stop();
    }
  });
});
