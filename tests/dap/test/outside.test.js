// The debuggee ended or stopped from outside: killed while it stands at a stop (the server
// announces the end at the next request, not at the next run), frozen by SIGSTOP while it runs
// (the stop says so, and a SIGCONT lets it run on).
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const h = require('./helpers');

// The kernel tests' stand-in for a debuggee, which breaks its channel on demand; built with
// the tests beside orldbg (or named by ORLDBG_FAKE_AGENT).
const fakeAgent = process.env.ORLDBG_FAKE_AGENT ||
  path.join(path.dirname(h.orldbg), '..', '..', 'tests', 'kernel_fake_agent');

// Resolves with the promise's value, or fails after `ms` naming `what`.
function within(ms, promise, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: nothing within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

describe('a debuggee ended or stopped from outside', function () {
  let client;
  beforeEach(async function () { client = await h.startClient(); });
  afterEach(async function () { await client.stop(); });

  const kRequests = [
    { name: 'threads', send: (c) => c.threadsRequest() },
    { name: 'stackTrace', send: (c) => c.stackTraceRequest({ threadId: 1 }) },
    { name: 'evaluate', send: (c) => c.evaluateRequest({ expression: '1 + 1', context: 'watch' }) },
  ];
  for (const request of kRequests) {
    it(`announces a debuggee killed while it stands at the next ${request.name}`, async function () {
      const processEvent = client.waitForEvent('process');
      const console = h.collectOutput(client, 'console');
      await h.launchToBreakpoint(client, 'basics', [{ line: 21 }]);
      await h.stoppedEvent(client);
      const pid = (await processEvent).body.systemProcessId;
      process.kill(pid, 'SIGKILL');
      // Dead at once, though not yet reaped: the kernel sees the end when it looks.
      await new Promise((r) => setTimeout(r, 100));
      const ended = Promise.all([client.waitForEvent('exited'), client.waitForEvent('terminated')]);
      await assert.rejects(request.send(client), /the program has ended/);
      await within(2000, ended, 'the end announced');
      assert.match(console.text, /Program terminated/, 'the exit message');
    });
  }

  // The stand-in breaks its channel at the first run: garbled bytes, or the channel closed.
  for (const mode of ['garbage', 'close']) {
    it(`names a channel broken by ${mode} at the end`, async function () {
      if (!fs.existsSync(fakeAgent)) throw new Error(`no stand-in debuggee at ${fakeAgent}: build the tests or set ORLDBG_FAKE_AGENT`);
      const console = h.collectOutput(client, 'console');
      const ended = Promise.all([client.waitForEvent('exited'), client.waitForEvent('terminated')]);
      await h.launchToBreakpoint(client, 'basics', [], { program: fakeAgent, args: [mode] });
      await ended;
      assert.match(console.text, /The debuggee's channel broke \(.+\)\.\n/);
      assert.match(console.text, /Program terminated/);
    });
  }

  it('tells of a program frozen by SIGSTOP, which runs on after SIGCONT', async function () {
    this.timeout(30000);
    const processEvent = client.waitForEvent('process');
    const console = h.collectOutput(client, 'console');
    await h.launchToBreakpoint(client, 'endless', []);
    const pid = (await processEvent).body.systemProcessId;
    await new Promise((r) => setTimeout(r, 300));
    process.kill(pid, 'SIGSTOP');
    try {
      const frozen = await h.stoppedEvent(client, 10000);
      assert.match(frozen.body.description || '', /stopped \(SIGSTOP\)/, JSON.stringify(frozen.body));
      assert.match(frozen.body.text || '', /SIGSTOP/);
      assert.match(console.text, /SIGSTOP/);
    } finally {
      process.kill(pid, 'SIGCONT');
    }
    // Once it goes on, the program stands for the stop the kernel asked for when it gave the
    // run up; the agent takes that stop first.
    await new Promise((r) => setTimeout(r, 500));
    await client.continueRequest({ threadId: 1 });
    await new Promise((r) => setTimeout(r, 200));
    await client.pauseRequest({ threadId: 1 });
    const paused = await h.stoppedEvent(client);
    assert.strictEqual(paused.body.reason, 'pause');
    assert.strictEqual(paused.body.description, undefined, 'a plain pause names no signal');
  });
});
