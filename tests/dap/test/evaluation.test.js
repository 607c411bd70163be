// Evaluations and reads the debuggee must do once and in bounded pieces: an expression with a
// side effect that gives an array is evaluated once, and a variables request without a count
// on a 1,000,000-element array answers one bounded page.
'use strict';

const assert = require('assert');
const h = require('./helpers');

describe('evaluation and paging', function () {
  let client;
  let frame;
  beforeEach(async function () {
    client = await h.startClient();
    await h.launchToBreakpoint(client, 'effects', [{ line: 6 }]);
    await h.stoppedEvent(client);
    frame = await h.topFrame(client);
  });
  afterEach(async function () { await client.stop(); });

  it('evaluates an expression that gives an array once', async function () {
    const counted = await client.evaluateRequest({ expression: 'Counted()', frameId: frame.id, context: 'repl' });
    assert.strictEqual(counted.body.indexedVariables, 1);
    const elements = await client.variablesRequest({ variablesReference: counted.body.variablesReference });
    assert.deepStrictEqual(elements.body.variables.map((v) => [v.name, v.value]), [['[1]', '1']], 'the first call\'s answer');
    const calls = await client.evaluateRequest({ expression: 'g_nCalls', frameId: frame.id, context: 'watch' });
    assert.strictEqual(calls.body.result, '1', 'Counted() ran once');
  });

  it('evaluates an expression that ends in a comment once, its array open', async function () {
    for (const [expression, count] of [['Counted() // a comment', '1'], ['Counted() && another', '2']]) {
      const counted = await client.evaluateRequest({ expression, frameId: frame.id, context: 'hover' });
      assert.strictEqual(counted.body.indexedVariables, 1, expression);
      const elements = await client.variablesRequest({ variablesReference: counted.body.variablesReference });
      assert.deepStrictEqual(elements.body.variables.map((v) => v.value), [count], expression);
    }
    const calls = await client.evaluateRequest({ expression: 'g_nCalls', frameId: frame.id, context: 'watch' });
    assert.strictEqual(calls.body.result, '2', 'each ran once');
  });

  it('answers a variables request without a count on a huge array with one bounded page', async function () {
    const locals = await h.scopeVariables(client, frame.id, 'Locals');
    assert.strictEqual(locals.aHuge.indexedVariables, 1000000);
    const started = Date.now();
    const page = await client.variablesRequest({ variablesReference: locals.aHuge.variablesReference });
    assert.ok(Date.now() - started < 5000, `answered in ${Date.now() - started} ms`);
    const names = page.body.variables.map((v) => v.name);
    assert.strictEqual(names.length, 1000, 'the first page');
    assert.strictEqual(names[0], '[1]');
    assert.strictEqual(names[999], '[1000]');
    // A page the client asks for past it is answered as asked.
    const last = await client.variablesRequest({ variablesReference: locals.aHuge.variablesReference, start: 999998, count: 5 });
    assert.deepStrictEqual(last.body.variables.map((v) => v.name), ['[999999]', '[1000000]']);
  });
});
