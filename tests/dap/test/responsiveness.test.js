// Requests that must not wait: a pause ends a long evaluation, and disconnect, terminate and a
// terminating signal end the session within a second or two, also while an evaluation runs or
// the debuggee is stopped by SIGSTOP (where nothing it is asked is ever answered).
'use strict';

const assert = require('assert');
const h = require('./helpers');

const kPrompt = 2000;  // ms: "at once", with room for a loaded machine

// Resolves with the milliseconds `promise` took, or rejects when it takes longer than `limit`.
async function within(limit, promise, what) {
  const start = Date.now();
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${limit} ms`)), limit);
  });
  try {
    await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
  return Date.now() - start;
}

// The debuggee stopped at a breakpoint of programs/basics: the client, the debuggee's process id,
// the top frame, and a promise of the server's exit.
async function stoppedSession() {
  const client = await h.startClient();
  const server = client._adapterProcess;
  const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  const processEvent = client.waitForEvent('process');
  await h.launchToBreakpoint(client, 'basics', [{ line: 21 }]);
  await h.stoppedEvent(client);
  const pid = (await processEvent).body.systemProcessId;
  return { client, server, exited, pid, frame: await h.topFrame(client) };
}

describe('requests that must not wait', function () {
  let session;
  afterEach(async function () {
    if (!session) return;
    if (h.alive(session.pid)) process.kill(session.pid, 'SIGKILL');
    session.client.stopAdapter();
    session = null;
  });

  // What keeps the debuggee from answering, and how the session is asked to end (or pause).
  const cases = [
    { busy: 'evaluating Sleep(30)', action: 'pause' },
    { busy: 'evaluating Sleep(30)', action: 'disconnect' },
    { busy: 'evaluating Sleep(30)', action: 'terminate' },
    { busy: 'stopped by SIGSTOP', action: 'disconnect' },
    { busy: 'stopped by SIGSTOP', action: 'terminate' },
    { busy: 'stopped by SIGSTOP', action: 'SIGTERM' },
    // An editor that ends (or crashes) closes both ends of the server's standard streams.
    { busy: 'evaluating Sleep(30)', action: 'the client going away' },
  ];
  for (const { busy, action } of cases) {
    it(`answers ${action} while the debuggee is ${busy}`, async function () {
      session = await stoppedSession();
      const { client, server, exited, pid, frame } = session;
      const sigstopped = busy.includes('SIGSTOP');
      if (sigstopped) process.kill(pid, 'SIGSTOP');
      // An evaluation the debuggee does not finish soon (or, stopped, not at all).
      const expression = sigstopped ? 'nTotal' : 'Sleep(30)';
      const evaluation = client.evaluateRequest({ expression, frameId: frame.id, context: 'hover' })
        .then(() => 'answered', (error) => `failed: ${error.message}`);
      await new Promise((r) => setTimeout(r, 300));  // the evaluation is under way
      if (action === 'pause') {
        await within(kPrompt, client.pauseRequest({ threadId: 1 }), 'pause');
        await within(kPrompt, evaluation, 'the evaluation a pause ended');
        // The session goes on: the program is still stopped at its breakpoint.
        const total = await client.evaluateRequest({ expression: 'nTotal', frameId: frame.id, context: 'watch' });
        assert.strictEqual(total.body.result, '55');
        return;
      }
      if (action === 'terminate') {
        const terminated = client.waitForEvent('terminated', kPrompt);
        await within(kPrompt, client.terminateRequest({}), 'terminate');
        await terminated;
        assert.ok(!h.alive(pid), 'the debuggee is gone');
        return;
      }
      if (action === 'disconnect') {
        await within(kPrompt, client.disconnectRequest({}), 'disconnect');
      } else if (action === 'the client going away') {
        server.stdin.end();
        server.stdout.destroy();
      } else {
        server.kill(action);
      }
      await within(kPrompt, exited, 'the server\'s end');
      assert.deepStrictEqual(await exited, { code: 0, signal: null });
      assert.ok(!h.alive(pid), 'the debuggee is gone');
    });
  }
});

// A client that stops reading (an editor that hangs) leaves the server's write of a large answer
// waiting for ever: a terminating signal still ends the server, its debuggee and its build.
describe('a client that reads nothing more', function () {
  let server;
  afterEach(function () {
    if (server && server.exitCode === null) server.kill('SIGKILL');
    server = null;
  });

  for (const signal of ['SIGTERM', 'SIGHUP']) {
    it(`ends on ${signal} while a large answer waits to be written`, async function () {
      this.timeout(60000);
      const { spawn } = require('child_process');
      const fs = require('fs');
      const os = require('os');
      const folder = h.scratchFolder();
      // The server's temporary builds go to a TMPDIR of the test's own, to see them removed.
      const tmp = fs.mkdtempSync(require('path').join(os.tmpdir(), 'orldbg-dap-tmp-'));
      server = spawn(h.orldbg, ['--dap'], { cwd: folder, env: { ...process.env, TMPDIR: tmp } });
      const exited = new Promise((resolve) => server.on('exit', (code, sig) => resolve({ code, signal: sig })));
      let buffer = Buffer.alloc(0);
      const waiting = [];
      server.stdout.on('data', (data) => {
        buffer = Buffer.concat([buffer, data]);
        for (;;) {
          const end = buffer.indexOf('\r\n\r\n');
          if (end < 0) return;
          const length = Number(/Content-Length: (\d+)/.exec(buffer.slice(0, end).toString())[1]);
          if (buffer.length < end + 4 + length) return;
          const message = JSON.parse(buffer.slice(end + 4, end + 4 + length).toString());
          buffer = buffer.slice(end + 4 + length);
          const index = waiting.findIndex((w) => w.match(message));
          if (index >= 0) waiting.splice(index, 1)[0].resolve(message);
        }
      });
      const next = (match) => new Promise((resolve) => waiting.push({ match, resolve }));
      let seq = 0;
      const send = (command, args) => {
        const body = JSON.stringify({ seq: ++seq, type: 'request', command, arguments: args });
        server.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
        const sent = seq;
        return next((m) => m.type === 'response' && m.request_seq === sent);
      };
      const source = h.program('effects');
      await send('initialize', { adapterID: 'tervix' });
      const stopped = next((m) => m.type === 'event' && m.event === 'stopped');
      const processEvent = next((m) => m.type === 'event' && m.event === 'process');
      await send('launch', { program: source });
      await send('setBreakpoints', { source: { path: source }, breakpoints: [{ line: 6 }] });
      await send('configurationDone', {});
      await stopped;
      const pid = (await processEvent).body.systemProcessId;
      const frame = (await send('stackTrace', { threadId: 1 })).body.stackFrames[0];
      const scopes = (await send('scopes', { frameId: frame.id })).body.scopes;
      const locals = (await send('variables', { variablesReference: scopes[0].variablesReference })).body.variables;
      const huge = locals.find((v) => v.name === 'aHuge');
      assert.ok(fs.readdirSync(tmp).length > 0, 'the build is in the test\'s TMPDIR');
      // Tens of megabytes of answer, far more than the pipe holds, and nobody reads them.
      server.stdout.pause();
      send('variables', { variablesReference: huge.variablesReference, start: 0, count: 1000000 });
      await new Promise((r) => setTimeout(r, 1500));
      server.kill(signal);
      await within(kPrompt, exited, `the server's end on ${signal}`);
      assert.deepStrictEqual(await exited, { code: 0, signal: null });
      assert.ok(!h.alive(pid), 'the debuggee is gone');
      assert.deepStrictEqual(fs.readdirSync(tmp), [], 'the temporary build is removed');
      fs.rmSync(tmp, { recursive: true, force: true });
    });
  }
});
