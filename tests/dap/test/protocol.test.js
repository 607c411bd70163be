// Bad input on the wire: malformed JSON, a wrong Content-Length, unknown commands, requests
// out of order. Each gets an error response and the server goes on; a stream that breaks
// off ends the server cleanly. Written with raw frames, as no well-behaved client sends them.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const h = require('./helpers');

function frame(text) {
  return `Content-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`;
}

function request(seq, command, args) {
  return frame(JSON.stringify({ seq, type: 'request', command, arguments: args || {} }));
}

// A server on pipes that parses what it writes back into messages.
class RawServer {
  constructor() {
    this.process = spawn(h.orldbg, ['--dap'], { stdio: ['pipe', 'pipe', 'pipe'], cwd: h.scratchFolder() });
    this.buffer = Buffer.alloc(0);
    this.messages = [];
    this.waiters = [];
    this.exit = new Promise((resolve) => this.process.on('exit', (code, signal) => resolve({ code, signal })));
    this.process.stdin.on('error', () => {});  // writing after the server ended
    this.process.stdout.on('data', (data) => {
      this.buffer = Buffer.concat([this.buffer, data]);
      for (;;) {
        const end = this.buffer.indexOf('\r\n\r\n');
        if (end < 0) break;
        const length = Number(/Content-Length: (\d+)/.exec(this.buffer.slice(0, end).toString())[1]);
        if (this.buffer.length < end + 4 + length) break;
        this.messages.push(JSON.parse(this.buffer.slice(end + 4, end + 4 + length).toString()));
        this.buffer = this.buffer.slice(end + 4 + length);
      }
      this.waiters = this.waiters.filter((w) => !w());
    });
  }

  write(bytes) { this.process.stdin.write(bytes); }

  // Waits for the n-th response (counted from 1) and answers it.
  response(n) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const responses = this.messages.filter((m) => m.type === 'response');
        if (responses.length >= n) { resolve(responses[n - 1]); return true; }
        return false;
      };
      if (check()) return;
      this.waiters.push(check);
      setTimeout(() => reject(new Error(`no response ${n}; got ${JSON.stringify(this.messages)}`)), 10000);
    });
  }

  end() { this.process.stdin.end(); }
}

describe('bad input', function () {
  let server;
  beforeEach(function () { server = new RawServer(); });
  afterEach(async function () {
    server.end();
    const { code, signal } = await server.exit;
    assert.strictEqual(signal, null, 'never killed by a signal');
    assert.strictEqual(code, 0, 'ends cleanly when the stream ends');
  });

  it('answers requests out of order with errors and goes on', async function () {
    server.write(request(1, 'stackTrace', { threadId: 1 }));
    server.write(request(2, 'initialize', { adapterID: 'tervix' }));
    server.write(request(3, 'initialize', { adapterID: 'tervix' }));
    server.write(request(4, 'configurationDone'));
    server.write(request(5, 'continue', { threadId: 1 }));
    server.write(request(6, 'launch', {}));
    server.write(request(7, 'launch', { program: '/nowhere/at/all.tvx' }));
    server.write(request(8, 'cancel', { requestId: 7 }));
    const answers = [];
    for (let n = 1; n <= 8; n++) answers.push(await server.response(n));
    assert.deepStrictEqual(answers.map((a) => [a.request_seq, a.command, a.success]), [
      [1, 'stackTrace', false], [2, 'initialize', true], [3, 'initialize', false],
      [4, 'configurationDone', false], [5, 'continue', false], [6, 'launch', false],
      [7, 'launch', false], [8, 'cancel', true]]);
    assert.match(answers[0].message, /initialize/);
    assert.match(answers[6].message, /nowhere/);
    assert.strictEqual(answers[1].body.supportsConditionalBreakpoints, true);
  });

  const garbage = [
    { what: 'malformed JSON', bytes: frame('{"seq": 1, "type": "request", "command": '), expect: /JSON/ },
    { what: 'JSON that is no request', bytes: frame('[1, 2, 3]'), expect: /not a request/ },
    { what: 'a request without seq', bytes: frame('{"type": "request", "command": "threads"}'), expect: /not a request/ },
    { what: 'a header without Content-Length', bytes: 'Content-Type: json\r\n\r\n', expect: /Content-Length/ },
    { what: 'a Content-Length that is no number', bytes: 'Content-Length: ten\r\n\r\n', expect: /Content-Length/ },
    { what: 'an unknown command', bytes: request(1, 'initialize') + request(2, 'fly', {}), expect: /unknown command: fly/, nth: 2 },
    { what: 'arguments of the wrong type', bytes: request(1, 'initialize') + request(2, 'launch', { program: 42 }), expect: /bad arguments/, nth: 2 },
  ];
  for (const g of garbage) {
    it(`answers ${g.what} with an error and goes on`, async function () {
      server.write(g.bytes);
      const bad = await server.response(g.nth || 1);
      assert.strictEqual(bad.success, false);
      assert.match(bad.message, g.expect);
      server.write(request(10, 'initialize', { adapterID: 'tervix' }));
      const next = await server.response((g.nth || 1) + 1);
      assert.strictEqual(next.request_seq, 10);
    });
  }

  it('reads the next frame after one whose Content-Length was too short', async function () {
    const text = JSON.stringify({ seq: 1, type: 'request', command: 'initialize', arguments: {} });
    server.write(`Content-Length: ${text.length - 5}\r\n\r\n${text}`);
    server.write(request(2, 'initialize', {}));
    const bad = await server.response(1);
    assert.strictEqual(bad.success, false);
    const good = await server.response(2);
    assert.strictEqual(good.request_seq, 2);
    assert.strictEqual(good.success, true);
  });

  it('answers every command with arguments of the wrong shape, stopped or running', async function () {
    server.write(request(1, 'initialize'));
    server.write(request(2, 'launch', { program: h.program('basics') }));
    server.write(request(3, 'setBreakpoints', { source: { path: h.program('basics') }, breakpoints: [{ line: 21 }] }));
    server.write(request(4, 'configurationDone'));
    await server.response(4);
    const commands = ['setBreakpoints', 'setExceptionBreakpoints', 'threads', 'stackTrace', 'scopes',
      'variables', 'evaluate', 'setVariable', 'source', 'loadedSources', 'exceptionInfo', 'pause'];
    const shapes = [
      {}, { source: 7, breakpoints: 'all', filters: 3 }, { threadId: 'one', startFrame: -5, levels: 'x' },
      { frameId: 'top' }, { frameId: 99999999 }, { variablesReference: -1, start: 'a', count: -3 },
      { variablesReference: 1e12 }, { expression: 42, context: [] }, { expression: '-exec', context: 'repl' },
      { expression: '((((', frameId: 100001 }, { name: {}, value: [], variablesReference: 1 },
      { source: { path: 5 } }, { breakpoints: [{ line: 'x' }, null, 3], source: { path: h.program('basics') } },
    ];
    let seq = 10;
    for (const command of commands)
      for (const shape of shapes) server.write(request(seq++, command, shape));
    const expected = 4 + commands.length * shapes.length;
    await server.response(expected);
    server.write(request(seq, 'threads'));
    const last = await server.response(expected + 1);
    assert.strictEqual(last.success, true, 'the server still answers');
    assert.strictEqual(new Set(server.messages.filter((m) => m.type === 'response').map((m) => m.request_seq)).size,
      expected + 1, 'one answer per request');
  });

  it('numbers its messages one by one', async function () {
    server.write(request(1, 'initialize') + request(2, 'threads') + request(3, 'fly'));
    await server.response(3);
    assert.deepStrictEqual(server.messages.map((m) => m.seq), [1, 2, 3]);
  });

  it('ends cleanly when the stream breaks off inside a frame', async function () {
    server.write(request(1, 'initialize'));
    await server.response(1);
    server.write('Content-Length: 500\r\n\r\n{"seq": 2, "type"');
  });

  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    it(`ends cleanly on ${signal}: the debuggee ended, its temporary build removed`, async function () {
      server.write(request(1, 'initialize'));
      server.write(request(2, 'launch', { program: h.program('endless') }));
      server.write(request(3, 'configurationDone'));
      await server.response(3);
      const pid = server.messages.find((m) => m.event === 'process').body.systemProcessId;
      const buildFolder = path.dirname(fs.readlinkSync(`/proc/${pid}/exe`));
      assert.ok(buildFolder.startsWith(os.tmpdir()), buildFolder);
      server.process.kill(signal);
      const { code } = await server.exit;
      assert.strictEqual(code, 0);
      assert.ok(!fs.existsSync(buildFolder), 'the temporary build is removed');
      let gone = false;
      for (let i = 0; i < 200 && !gone; i++) {
        try { process.kill(pid, 0); } catch (error) { gone = true; }
        if (!gone) await new Promise((r) => setTimeout(r, 25));
      }
      assert.ok(gone, 'the debuggee was ended');
    });
  }

  it('ends a launched program when the stream ends', async function () {
    server.write(request(1, 'initialize'));
    server.write(request(2, 'launch', { program: h.program('endless') }));
    server.write(request(3, 'configurationDone'));
    await server.response(3);
    const started = server.messages.find((m) => m.event === 'process');
    assert.ok(started && started.body.systemProcessId > 0);
    server.end();
    await server.exit;
    let gone = false;
    for (let i = 0; i < 200 && !gone; i++) {
      try { process.kill(started.body.systemProcessId, 0); } catch (error) { gone = true; }
      if (!gone) await new Promise((r) => setTimeout(r, 25));
    }
    assert.ok(gone, 'the debuggee was ended with the server');
  });
});
