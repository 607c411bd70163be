// A program with two threads: the stop names the thread that hit the breakpoint, each
// thread has its own call stack and locals, and thread events announce them.
'use strict';

const assert = require('assert');
const h = require('./helpers');

describe('threads', function () {
  let client;
  beforeEach(async function () { client = await h.startClient(); });
  afterEach(async function () { await client.stop(); });

  it('shows each thread with its own stack and locals', async function () {
    const started = [];
    client.on('thread', (event) => { if (event.body.reason === 'started') started.push(event.body.threadId); });
    const output = h.collectOutput(client, 'stdout');
    await h.launchToBreakpoint(client, 'threads', [{ line: 11 }]);
    const stopped = await h.stoppedEvent(client);
    assert.strictEqual(stopped.body.reason, 'breakpoint');
    assert.strictEqual(stopped.body.threadId, 2, 'the worker hit the breakpoint');
    const threads = await client.threadsRequest();
    assert.deepStrictEqual(threads.body.threads.map((t) => t.id), [1, 2]);
    assert.deepStrictEqual(started, [1, 2]);
    const worker = await client.stackTraceRequest({ threadId: 2 });
    const main = await client.stackTraceRequest({ threadId: 1 });
    assert.deepStrictEqual(worker.body.stackFrames.map((f) => [f.name, f.line]), [['WORK', 11]]);
    // The main thread is where the switch to the worker found it: starting it or waiting.
    assert.deepStrictEqual(main.body.stackFrames.map((f) => f.name), ['MAIN']);
    assert.ok([4, 5].includes(main.body.stackFrames[0].line), `main at ${main.body.stackFrames[0].line}`);
    // Frames of both threads stay usable within the stop, in any order.
    const mainLocals = await h.scopeVariables(client, main.body.stackFrames[0].id, 'Locals');
    const workerLocals = await h.scopeVariables(client, worker.body.stackFrames[0].id, 'Locals');
    assert.deepStrictEqual(Object.keys(mainLocals), ['oWorker']);
    assert.strictEqual(workerLocals.nSquare.value, '25');
    const square = await client.evaluateRequest({ expression: 'nSquare + n', frameId: worker.body.stackFrames[0].id, context: 'watch' });
    assert.strictEqual(square.body.result, '30');
    await assert.rejects(client.stackTraceRequest({ threadId: 9 }), /no thread/);
    const ended = client.waitForEvent('terminated');
    await client.continueRequest({ threadId: 2 });
    await ended;
    assert.match(output.text, /square 25\njoined/);
  });
});
