// Running, stopping and stepping a program through orldbg --dap.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const h = require('./helpers');

describe('run control', function () {
  let client;
  beforeEach(async function () { client = await h.startClient(); });
  afterEach(async function () { await client.stop(); });

  it('runs to the end and reports the exit code and the output', async function () {
    const output = h.collectOutput(client, 'stdout');
    const console = h.collectOutput(client, 'console');
    const ended = Promise.all([client.waitForEvent('exited'), client.waitForEvent('terminated')]);
    await h.launchToBreakpoint(client, 'basics', []);
    const [exited] = await ended;
    assert.strictEqual(exited.body.exitCode, 3);
    assert.match(output.text, /sum 55/);
    assert.match(output.text, /twice 110 20000 Rex/);
    assert.match(console.text, /Program terminated, Exit Code: 3/);
  });

  it('runs without debugging: no breakpoint and no stop at the entry', async function () {
    let stops = 0;
    client.on('stopped', () => { stops += 1; });
    const ended = client.waitForEvent('exited');
    const answer = await h.launchToBreakpoint(client, 'basics', [{ line: 21 }], { noDebug: true, stopOnEntry: true });
    assert.strictEqual(answer.body.breakpoints[0].verified, false);
    assert.strictEqual((await ended).body.exitCode, 3);
    assert.strictEqual(stops, 0);
  });

  it('refuses to launch a program that does not compile, with the compiler\'s words', async function () {
    await client.initializeRequest();
    await assert.rejects(client.launchRequest({ program: h.program('broken') }), /broken\.tvx:\d+/);
    await assert.rejects(client.launchRequest({ program: h.program('nowhere') }), /No such file/);
    const ended = client.waitForEvent('exited');
    const initialized = client.waitForEvent('initialized');
    await client.launchRequest({ program: h.program('basics') });
    await initialized;
    await client.configurationDoneRequest();
    assert.strictEqual((await ended).body.exitCode, 3, 'a later launch still works');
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
    await Promise.all([client.nextRequest({ threadId: 1 }), h.stoppedEvent(client)]);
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
    const [, out] = await Promise.all([client.stepOutRequest({ threadId: 1 }), h.stoppedEvent(client)]);
    assert.strictEqual(out.body.reason, 'step');
    frame = await h.topFrame(client);
    assert.strictEqual(frame.name, 'MAIN', 'out of the called function');
    assert.ok([22, 23].includes(frame.line), `back in the caller, not at ${frame.line}`);
  });

  it('takes breakpoints while the program runs', async function () {
    await h.launchToBreakpoint(client, 'endless', []);
    await new Promise((r) => setTimeout(r, 200));
    let stops = 0;
    client.on('stopped', () => { stops += 1; });
    const stopped = h.stoppedEvent(client);
    const answer = await client.setBreakpointsRequest({ source: { path: h.program('endless') }, breakpoints: [{ line: 5 }] });
    assert.strictEqual(answer.body.breakpoints[0].verified, true);
    const event = await stopped;
    assert.strictEqual(event.body.reason, 'breakpoint');
    assert.strictEqual(stops, 1, 'no stop for the change itself');
    assert.strictEqual((await h.topFrame(client)).line, 5);
  });

  it('debugs an executable built elsewhere, mapping its relative file names', async function () {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orldbg-dap-exe-'));
    try {
      const exe = path.join(folder, 'basics.exe');
      execFileSync(h.tervix, ['build', '-g', '-o', exe, 'basics.tvx'], { cwd: path.dirname(h.program('basics')) });
      await client.initializeRequest();
      const initialized = client.waitForEvent('initialized');
      const early = await client.setBreakpointsRequest({ source: { path: h.program('basics') }, breakpoints: [{ line: 28 }] });
      assert.strictEqual(early.body.breakpoints[0].verified, false, 'nothing loaded yet');
      const changed = client.waitForEvent('breakpoint');
      await client.launchRequest({ program: exe, cwd: path.dirname(h.program('basics')) });
      await initialized;
      assert.strictEqual((await changed).body.breakpoint.verified, true);
      const answer = await client.setBreakpointsRequest({ source: { path: h.program('basics') }, breakpoints: [{ line: 21 }, { line: 28 }] });
      assert.deepStrictEqual(answer.body.breakpoints.map((b) => b.verified), [true, true]);
      await client.configurationDoneRequest();
      const stopped = await h.stoppedEvent(client);
      assert.deepStrictEqual(stopped.body.hitBreakpointIds, [answer.body.breakpoints[0].id]);
      const frame = await h.topFrame(client);
      assert.strictEqual(frame.source.path, h.program('basics'));
      assert.strictEqual(frame.line, 21);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});
