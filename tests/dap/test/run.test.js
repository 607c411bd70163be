// Running, stopping and stepping a program through orldbg --dap.
'use strict';

const assert = require('assert');
const h = require('./helpers');

describe('run control', function () {
  let client;
  beforeEach(async function () { client = await h.startClient(); });
  afterEach(async function () { await client.stop(); });

  it('runs to the end and reports the exit code and the output', async function () {
    const output = h.collectOutput(client, 'stdout');
    const ended = Promise.all([client.waitForEvent('exited'), client.waitForEvent('terminated')]);
    await h.launchToBreakpoint(client, 'basics', []);
    const [exited] = await ended;
    assert.strictEqual(exited.body.exitCode, 3);
    assert.match(output.text, /sum 55/);
    assert.match(output.text, /twice 110 20000 Rex/);
  });

  it('stops at a breakpoint with the right frame, scopes and variables', async function () {
    const answer = await h.launchToBreakpoint(client, 'basics', [{ line: 21 }, { line: 26 }]);
    assert.strictEqual(answer.body.breakpoints[0].verified, true);
    assert.strictEqual(answer.body.breakpoints[1].verified, false, 'line 26 is blank');
    assert.ok(answer.body.breakpoints[1].message);
    const stopped = await h.stoppedEvent(client);
    assert.strictEqual(stopped.body.reason, 'breakpoint');
    assert.deepStrictEqual(stopped.body.hitBreakpointIds, [answer.body.breakpoints[0].id]);
    const frame = await h.topFrame(client);
    assert.strictEqual(frame.name, 'MAIN');
    assert.strictEqual(frame.line, 21);
    assert.strictEqual(frame.source.path, h.program('basics'));
    const scopes = await client.scopesRequest({ frameId: frame.id });
    assert.deepStrictEqual(scopes.body.scopes.map((s) => s.name),
      ['Locals', 'Statics', 'Privates', 'Publics', 'Fields', 'Work areas', 'Settings']);
    const locals = await h.scopeVariables(client, frame.id, 'Locals');
    assert.deepStrictEqual(Object.keys(locals), ['nTotal', 'cLabel', 'aBig', 'oDog', 'i']);
    assert.strictEqual(locals.nTotal.value, '55');
    assert.strictEqual(locals.nTotal.type, 'Numeric');
    assert.strictEqual(locals.cLabel.value, 'sum');
    assert.strictEqual(locals.aBig.indexedVariables, 10000);
    assert.ok(locals.oDog.variablesReference > 0);
  });

  it('steps over and into', async function () {
    await h.launchToBreakpoint(client, 'basics', [{ line: 21 }]);
    await h.stoppedEvent(client);
    await Promise.all([client.nextRequest({ threadId: 1 }), client.waitForEvent('stopped')]);
    let frame = await h.topFrame(client);
    assert.strictEqual(frame.line, 22);
    const [, stepped] = await Promise.all([client.stepInRequest({ threadId: 1 }), h.stoppedEvent(client)]);
    assert.strictEqual(stepped.body.reason, 'step');
    frame = await h.topFrame(client);
    assert.strictEqual(frame.name, 'TWICE');
    assert.strictEqual(frame.line, 28);
    const trace = await client.stackTraceRequest({ threadId: 1 });
    assert.deepStrictEqual(trace.body.stackFrames.map((f) => [f.name, f.line]), [['TWICE', 28], ['MAIN', 22]]);
    const paged = await client.stackTraceRequest({ threadId: 1, startFrame: 1, levels: 1 });
    assert.deepStrictEqual(paged.body.stackFrames.map((f) => f.name), ['MAIN']);
    assert.strictEqual(paged.body.totalFrames, 2);
    const callerLocals = await h.scopeVariables(client, trace.body.stackFrames[1].id, 'Locals');
    assert.strictEqual(callerLocals.nTotal.value, '55', 'the caller\'s frame has its own locals');
    const ownLocals = await h.scopeVariables(client, frame.id, 'Locals');
    assert.deepStrictEqual(Object.keys(ownLocals), ['nValue', 'nResult']);
  });
});
