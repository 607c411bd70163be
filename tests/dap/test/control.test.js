// Pausing a running loop, a runtime error stopping with reason exception, terminate and
// disconnect ending the debuggee, and a client that connects over --port.
'use strict';

const assert = require('assert');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const { DebugClient } = require('@vscode/debugadapter-testsupport');
const h = require('./helpers');

async function waitUntilGone(pid) {
  for (let i = 0; i < 200 && h.alive(pid); i++) await new Promise((r) => setTimeout(r, 25));
  return !h.alive(pid);
}

describe('control', function () {
  let client;
  let disconnected;
  beforeEach(async function () {
    client = await h.startClient();
    disconnected = false;
  });
  afterEach(async function () {
    // After a disconnect the server has ended: there is nobody left to ask.
    if (disconnected) client.stopAdapter();
    else await client.stop();
  });

  it('pauses a running loop, which goes on and ends after a change', async function () {
    const output = h.collectOutput(client, 'stdout');
    await h.launchToBreakpoint(client, 'endless', []);
    await new Promise((r) => setTimeout(r, 300));
    await assert.rejects(client.stackTraceRequest({ threadId: 1 }), /running/);
    const [, stopped] = await Promise.all([client.pauseRequest({ threadId: 1 }), h.stoppedEvent(client)]);
    assert.strictEqual(stopped.body.reason, 'pause');
    const frame = await h.topFrame(client);
    assert.ok([4, 5].includes(frame.line), `paused inside the loop, not at ${frame.line}`);
    const turns = await client.evaluateRequest({ expression: 'nTurns', frameId: frame.id, context: 'watch' });
    assert.ok(Number(turns.body.result) > 0);
    await client.evaluateRequest({ expression: 'lGoOn := .F.', frameId: frame.id, context: 'repl' });
    const ended = client.waitForEvent('exited');
    await client.continueRequest({ threadId: 1 });
    assert.strictEqual((await ended).body.exitCode, 0);
    assert.match(output.text, /stopped after turns/);
  });

  it('stops at a runtime error with reason exception and its description', async function () {
    const errors = h.collectOutput(client);
    await h.launchToBreakpoint(client, 'failing', []);
    const stopped = await h.stoppedEvent(client);
    assert.strictEqual(stopped.body.reason, 'exception');
    assert.match(stopped.body.text, /NMISSING/);
    const frame = await h.topFrame(client);
    assert.strictEqual(frame.line, 5);
    const info = await client.exceptionInfoRequest({ threadId: 1 });
    assert.match(info.body.description, /NMISSING/);
    const ended = client.waitForEvent('exited');
    await client.continueRequest({ threadId: 1 });
    assert.notStrictEqual((await ended).body.exitCode, 0);
    assert.doesNotMatch(errors.text, /after/);
  });

  it('runs past a runtime error when the filter is off', async function () {
    const source = h.program('failing');
    await client.initializeRequest();
    const initialized = client.waitForEvent('initialized');
    await client.launchRequest({ program: source });
    await initialized;
    await client.setExceptionBreakpointsRequest({ filters: [] });
    let stops = 0;
    client.on('stopped', () => { stops += 1; });
    const stderr = h.collectOutput(client, 'stderr');
    const ended = client.waitForEvent('exited');
    await client.configurationDoneRequest();
    assert.strictEqual((await ended).body.exitCode, 1);
    assert.strictEqual(stops, 0);
    assert.match(stderr.text, /NMISSING/, 'the error reaches the client as standard error');
  });

  for (const request of ['disconnect', 'terminate']) {
    it(`${request} ends the running debuggee`, async function () {
      const processEvent = client.waitForEvent('process');
      await h.launchToBreakpoint(client, 'endless', []);
      const pid = (await processEvent).body.systemProcessId;
      assert.ok(pid > 0 && h.alive(pid));
      if (request === 'terminate') {
        const ended = client.waitForEvent('terminated');
        await client.terminateRequest({});
        await ended;
      } else {
        await client.disconnectRequest({});
        disconnected = true;
      }
      assert.ok(await waitUntilGone(pid), 'the debuggee is gone');
    });
  }

  it('stops at the entry when asked to', async function () {
    await h.launchToBreakpoint(client, 'basics', [], { stopOnEntry: true });
    const stopped = await h.stoppedEvent(client);
    assert.strictEqual(stopped.body.reason, 'entry');
    const [, stepped] = await Promise.all([client.nextRequest({ threadId: 1 }), h.stoppedEvent(client)]);
    assert.strictEqual(stepped.body.reason, 'step');
    assert.strictEqual((await h.topFrame(client)).line, 13);
    const sources = await client.send('loadedSources', {});
    assert.deepStrictEqual(sources.body.sources.map((s) => s.path), [h.program('basics')]);
    const text = await client.send('source', { source: { path: h.program('basics') }, sourceReference: 0 });
    assert.match(text.body.content, /FUNCTION Twice/);
  });

  it('passes arguments, environment and folder to the program', async function () {
    const output = h.collectOutput(client, 'stdout');
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orldbg-dap-test-'));
    try {
      const ended = client.waitForEvent('terminated');
      await h.launchToBreakpoint(client, 'environment', [],
        { args: ['one', 'two words'], env: { DAP_TEST_VALUE: 'forty-two' }, cwd: folder });
      await ended;
      assert.match(output.text, /args one two words/);
      assert.match(output.text, /env forty-two/);
      assert.ok(fs.existsSync(path.join(folder, 'cwd_marker.txt')), 'the program ran in the folder');
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});

// Starts `orldbg --dap --port 0` (the system picks a free port, which the server names on
// standard error) and waits until it listens; errors() is all it wrote on standard error so far.
// A test that fails leaves its server behind: servers still running after a test are killed.
const servers = [];
async function listeningServer() {
  const server = spawn(h.orldbg, ['--dap', '--port', '0'], { stdio: ['ignore', 'ignore', 'pipe'], cwd: h.scratchFolder() });
  servers.push(server);
  let written = '';
  const port = await new Promise((resolve, reject) => {
    server.stderr.on('data', (data) => {
      written += String(data);
      const listening = /listening on 127\.0\.0\.1:(\d+)/.exec(written);
      if (listening) resolve(Number(listening[1]));
    });
    server.on('exit', () => reject(new Error('orldbg ended before listening')));
  });
  return { server, port, errors: () => written };
}

// Debugs programs/basics to its end as a client of the server listening on `port` (at `host`,
// by default 127.0.0.1), then checks that the server ended cleanly once that client disconnected.
async function debugOverPort(server, port, host) {
  const client = new DebugClient(h.orldbg, '--dap', 'tervix');
  client.defaultTimeout = 15000;  // the launch builds the program first
  if (host) {
    // The test client connects to 127.0.0.1 only; this is its connection made elsewhere.
    await new Promise((resolve, reject) => {
      const socket = net.createConnection(port, host, () => { client.connect(socket, socket); resolve(); });
      socket.on('error', reject);
      client._socket = socket;  // so that stopAdapter closes it
    });
  } else {
    await client.start(port);
  }
  try {
    const ended = client.waitForEvent('exited');
    await h.launchToBreakpoint(client, 'basics', []);
    assert.strictEqual((await ended).body.exitCode, 3);
    await client.disconnectRequest({});
  } finally {
    client.stopAdapter();
  }
  const status = await new Promise((resolve) => server.on('exit', (code) => resolve(code)));
  assert.strictEqual(status, 0);
}

// The kernel's row (in /proc/net/tcp) of a closed client of the server at `port`: not
// established, user 0.
function closedRowOfNoOne(port) {
  const remote = `0100007F:${port.toString(16).toUpperCase().padStart(4, '0')}`;
  return fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1).some((line) => {
    const fields = line.trim().split(/\s+/);
    return fields[2] === remote && fields[3] !== '01' && fields[7] === '0';
  });
}

describe('--port', function () {
  afterEach(function () {
    for (const server of servers.splice(0))
      if (server.exitCode === null && server.signalCode === null) server.kill('SIGKILL');
  });

  it('serves one client on 127.0.0.1', async function () {
    const { server, port } = await listeningServer();
    assert.ok(port > 0);
    await debugOverPort(server, port);
  });

  it('turns away a client of another user and serves the next one of its own', async function () {
    // Only root can connect as another user here; elsewhere there is nobody else to try.
    if (!(process.getuid && process.getuid() === 0)) this.skip();
    const { server, port, errors } = await listeningServer();
    // A client of user "nobody": it asks to initialize and counts what comes back before the
    // server closes the connection.
    const intruder = `
      const socket = require('net').connect(${port}, '127.0.0.1', () => {
        const body = JSON.stringify({ seq: 1, type: 'request', command: 'initialize', arguments: { adapterID: 'tervix' } });
        socket.write('Content-Length: ' + Buffer.byteLength(body) + '\\r\\n\\r\\n' + body);
      });
      let answered = 0;
      socket.on('data', (data) => { answered += data.length; });
      socket.on('close', () => { process.stdout.write(String(answered)); });
      socket.on('error', () => {});`;
    const foreign = spawnSync(process.execPath, ['-e', intruder], { uid: 65534, gid: 65534, encoding: 'utf8', timeout: 10000 });
    assert.strictEqual(foreign.stdout, '0', 'the other user got an answer');
    for (let i = 0; i < 200 && !/refused a client of another user/.test(errors()); i++)
      await new Promise((r) => setTimeout(r, 25));
    assert.match(errors(), /refused a client of another user/);
    await debugOverPort(server, port);
  });

  // Clients that must be served and clients that must not. A client of another user that queues
  // its launch and closes before the server takes it leaves a socket the kernel lists as no one's
  // (user 0): the server, stopped meanwhile so that the connection waits, must not take it for
  // its own, even when it runs as root. IPv6 clients, also one that reaches 127.0.0.1 by its
  // mapped address, are served.
  const clients = [
    { name: 'a client of another user that queued a launch and closed before it was taken', closes: true },
    { name: 'a client over IPv6 at ::ffff:127.0.0.1', host: '::ffff:127.0.0.1' },
    { name: 'a client over IPv6 at ::1', host: '::1', needsV6Loopback: true },
  ];
  // A machine without IPv6 on its loopback (a container may have it turned off) has no ::1
  // to listen on or to connect to; the server then listens on 127.0.0.1 alone.
  const hasV6Loopback = (() => {
    try {
      return /^0{31}1 /m.test(fs.readFileSync('/proc/net/if_inet6', 'utf8'));
    } catch (error) {
      return false;
    }
  })();
  for (const row of clients) {
    it(`${row.closes ? 'refuses' : 'serves'} ${row.name}`, async function () {
      if (row.closes && !(process.getuid && process.getuid() === 0)) this.skip();
      if (row.needsV6Loopback && !hasV6Loopback) this.skip();
      const { server, port, errors } = await listeningServer();
      if (!row.closes) return debugOverPort(server, port, row.host);
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orldbg-dap-test-'));
      try {
        fs.chmodSync(folder, 0o777);
        const requests = [
          ['initialize', { adapterID: 'tervix' }],
          ['launch', { program: h.program('environment'), cwd: folder }],
          ['configurationDone', {}],
        ].map(([command, args], i) => {
          const body = JSON.stringify({ seq: i + 1, type: 'request', command, arguments: args });
          return `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
        }).join('');
        const intruder = `
          const socket = require('net').connect(${port}, '127.0.0.1', () => {
            socket.write(${JSON.stringify(requests)}, () => socket.destroy());
          });
          socket.on('error', () => {});`;
        server.kill('SIGSTOP');
        try {
          const foreign = spawnSync(process.execPath, ['-e', intruder], { uid: 65534, gid: 65534, timeout: 10000 });
          assert.strictEqual(foreign.status, 0, 'the other user\'s client ran');
          // Once its closing is acknowledged the closed socket is listed with user 0.
          for (let i = 0; i < 200 && !closedRowOfNoOne(port); i++) await new Promise((r) => setTimeout(r, 25));
          assert.ok(closedRowOfNoOne(port), 'the closed client is listed with user 0');
        } finally {
          server.kill('SIGCONT');
        }
        for (let i = 0; i < 200 && !/refused a client/.test(errors()); i++)
          await new Promise((r) => setTimeout(r, 25));
        assert.match(errors(), /refused a client/);
        await debugOverPort(server, port);
        assert.ok(!fs.existsSync(path.join(folder, 'cwd_marker.txt')), 'the other user\'s program ran');
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });
  }

  // A server that waits for its client ends promptly and cleanly on a terminating signal.
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    it(`ends on ${signal} while it waits for a client`, async function () {
      const { server } = await listeningServer();
      const exited = new Promise((resolve) => server.on('exit', (code, killedBy) => resolve({ code, killedBy })));
      const sent = Date.now();
      server.kill(signal);
      const ended = await Promise.race([exited, new Promise((r) => setTimeout(() => r(null), 3000))]);
      if (!ended) server.kill('SIGKILL');
      assert.ok(ended && Date.now() - sent < 1000, `ended ${ended ? Date.now() - sent + ' ms after' : 'not within 3 s of'} ${signal}`);
      assert.deepStrictEqual(ended, { code: 0, killedBy: null });
    });
  }

  it('refuses a port that is no port number', function () {
    for (const port of ['x', '-1', '65536', '', ' 5', '7x', '99999999999999999999']) {
      // A server that took one of these would listen: the timeout ends it and fails the check.
      const run = spawnSync(h.orldbg, ['--dap', '--port', port], { encoding: 'utf8', timeout: 5000 });
      assert.strictEqual(run.status, 2, port);
      assert.match(run.stderr, /--port needs a port number/);
    }
  });
});
