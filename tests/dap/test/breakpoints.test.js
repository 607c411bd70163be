// Conditions, hit conditions and log points, mapped onto the library's breakpoint records.
'use strict';

const assert = require('assert');
const h = require('./helpers');

// Line 19 of basics.tvx adds i to nTotal for i = 1 to 10; at a stop there, i tells the hit.
const loopLine = 19;

async function valueOf(client, name) {
  const frame = await h.topFrame(client);
  const answer = await client.evaluateRequest({ expression: name, frameId: frame.id, context: 'watch' });
  return answer.body.result;
}

describe('breakpoint options', function () {
  let client;
  beforeEach(async function () { client = await h.startClient(); });
  afterEach(async function () { await client.stop(); });

  const cases = [
    { what: 'a condition', breakpoint: { condition: 'i == 7' }, stops: ['7'] },
    { what: 'a hit count N', breakpoint: { hitCondition: '8' }, stops: ['8', '9', '10'] },
    { what: 'a hit count >= N', breakpoint: { hitCondition: '>= 9' }, stops: ['9', '10'] },
    { what: 'a hit count == N', breakpoint: { hitCondition: '== 4' }, stops: ['4'] },
    { what: 'a hit count % N', breakpoint: { hitCondition: '% 4' }, stops: ['4', '8'] },
    { what: 'a hit count > N', breakpoint: { hitCondition: '>8' }, stops: ['9', '10'] },
    { what: 'a hit count < N', breakpoint: { hitCondition: '< 3' }, stops: ['1', '2'] },
    { what: 'a hit count <= N', breakpoint: { hitCondition: ' <= 1 ' }, stops: ['1'] },
    { what: 'a condition and a hit count', breakpoint: { condition: 'i % 2 == 0', hitCondition: '== 2' }, stops: ['2'] },
  ];
  for (const c of cases) {
    it(`stops where ${c.what} says`, async function () {
      await h.launchToBreakpoint(client, 'basics', [{ line: loopLine, ...c.breakpoint }]);
      const seen = [];
      for (;;) {
        const event = await Promise.race([h.stoppedEvent(client), client.waitForEvent('terminated')]);
        if (event.event === 'terminated') break;
        seen.push(await valueOf(client, 'i'));
        await client.continueRequest({ threadId: 1 });
      }
      assert.deepStrictEqual(seen, c.stops);
    });
  }

  it('refuses hit conditions it does not understand', async function () {
    const wrong = ['often', '== 0', '% -2', '< 1', '>= 2.5', '=='];
    const answer = await h.launchToBreakpoint(client, 'basics',
      wrong.map((hitCondition, k) => ({ line: [13, 15, 16, 18, 19, 21][k], hitCondition })));
    for (const [k, breakpoint] of answer.body.breakpoints.entries()) {
      assert.strictEqual(breakpoint.verified, false, wrong[k]);
      assert.match(breakpoint.message, /hit condition/, wrong[k]);
    }
  });

  it('keeps the text of a log message that is no template', async function () {
    const console = h.collectOutput(client, 'console');
    const ended = client.waitForEvent('terminated');
    await h.launchToBreakpoint(client, 'basics',
      [{ line: loopLine, logMessage: '{i} of {10} is 100% {not closed', hitCondition: '== 10' }]);
    await ended;
    assert.match(console.text, /^10 of 10 is 100% \{not closed\n/);
  });

  it('writes a log point\'s message with its expressions and runs on', async function () {
    const console = h.collectOutput(client, 'console');
    const ended = client.waitForEvent('terminated');
    let stops = 0;
    client.on('stopped', () => { stops += 1; });
    await h.launchToBreakpoint(client, 'basics',
      [{ line: loopLine, logMessage: 'i={i} 100% total={nTotal + i}', hitCondition: '>= 9' }]);
    await ended;
    assert.strictEqual(stops, 0);
    assert.match(console.text, /^i=9 100% total=45\ni=10 100% total=55\nProgram terminated/);
  });
});
