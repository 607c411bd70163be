// The same debugging scenario through orldbg --dap and through Debian's debugpy, on
// equivalent programs (a Tervix program and a Python program with the same loop, 100 locals
// and a 10,000-element array), in one run:
//   - time from `continue` to the `stopped` event at a breakpoint inside a loop,
//   - then threads, stackTrace, scopes, variables of the 100 locals and of one page of 100
//     array elements, each from request to response (medians over the stops),
//   - a loop of 10^6 iterations run under each adapter with a breakpoint on a line never
//     reached (from the launch request to the end), against the plain run of the same
//     program (its whole process).
// Usage: node bench.js ORLDBG TERVIX OUTDIR [--smoke]
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { DebugClient } = require(path.join(__dirname, '..', '..', 'tests', 'dap', 'node_modules',
  '@vscode', 'debugadapter-testsupport'));

const [orldbg, tervix] = process.argv.slice(2, 4).map((p) => path.resolve(p));
// Absolute: both adapters get the programs and the breakpoints' files by absolute path.
const outDir = path.resolve(process.argv[4]);
const smoke = process.argv.includes('--smoke');
const python = '/usr/bin/python3';
const stops = smoke ? 2 : 25;
const loopCount = smoke ? 1000 : 1000000;
const runs = smoke ? 1 : 3;
fs.mkdirSync(outDir, { recursive: true });

// --- the programs ------------------------------------------------------------------------
const LOCALS = 97;  // with aBig, i and nTurn: 100 locals
function tervixScenario() {
  const names = Array.from({ length: LOCALS }, (_, k) => `n${k + 1} := ${k + 1}`);
  const lines = ['PROCEDURE Main()'];
  for (let k = 0; k < names.length; k += 10) lines.push(`   LOCAL ${names.slice(k, k + 10).join(', ')}`);
  lines.push('   LOCAL aBig := Array(10000), i, nTurn');
  lines.push('   FOR i := 1 TO 10000', '      aBig[i] := i', '   NEXT');
  lines.push(`   FOR nTurn := 1 TO ${stops + 1}`);
  const breakLine = lines.length + 1;
  lines.push('      n1 := n1 + nTurn', '   NEXT', 'RETURN');
  return { text: lines.join('\n') + '\n', breakLine };
}
function pythonScenario() {
  const lines = ['def main():'];
  for (let k = 1; k <= LOCALS; k++) lines.push(`    n${k} = ${k}`);
  lines.push('    aBig = [None] * 10000', '    for i in range(10000):', '        aBig[i] = i + 1');
  lines.push(`    for nTurn in range(1, ${stops + 2}):`);
  const breakLine = lines.length + 1;
  lines.push('        n1 = n1 + nTurn', '', '', 'main()');
  return { text: lines.join('\n') + '\n', breakLine };
}
function tervixLoop() {
  const lines = ['PROCEDURE Main()', '   LOCAL i, nSum := 0', `   FOR i := 1 TO ${loopCount}`,
    '      nSum := nSum + i', '   NEXT', '   IF nSum < 0'];
  const breakLine = lines.length + 1;
  lines.push('      ? "never"', '   ENDIF', '   ? nSum', 'RETURN');
  return { text: lines.join('\n') + '\n', breakLine };
}
function pythonLoop() {
  const lines = ['def main():', '    total = 0', `    for i in range(1, ${loopCount + 1}):`,
    '        total = total + i', '    if total < 0:'];
  const breakLine = lines.length + 1;
  lines.push('        print("never")', '    print(total)', '', '', 'main()');
  return { text: lines.join('\n') + '\n', breakLine };
}

function write(name, program) {
  const file = path.join(outDir, name);
  fs.writeFileSync(file, program.text);
  return { file, breakLine: program.breakLine };
}

function debugpyScript() {
  const file = path.join(outDir, 'debugpy-adapter.sh');
  fs.writeFileSync(file, `#!/bin/sh\nexec ${python} -m debugpy.adapter "$@"\n`);
  return file;
}

// --- the adapters ------------------------------------------------------------------------
const adapters = {
  orldbg: {
    client: () => new DebugClient(orldbg, '--dap', 'tervix'),
    launch: (program) => ({ program }),
    localsScope: 'Locals',
  },
  debugpy: {
    // DebugClient starts "runtime executable": a two-line script stands for
    // `python3 -m debugpy.adapter`.
    client: () => new DebugClient('/bin/sh', debugpyScript(), 'python'),
    launch: (program) => ({ program, python: [python], console: 'internalConsole', justMyCode: true,
      type: 'python', request: 'launch' }),
    localsScope: 'Locals',
  },
};
const now = () => Number(process.hrtime.bigint()) / 1e6;  // milliseconds
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Starts the adapter and the program with a breakpoint; launch answers come in either order
// (debugpy answers launch only after configurationDone).
async function start(adapter, program) {
  const client = adapter.client();
  client.defaultTimeout = 120000;
  await client.start();
  await client.initializeRequest({ adapterID: 'bench', linesStartAt1: true, columnsStartAt1: true, pathFormat: 'path' });
  const initialized = client.waitForEvent('initialized');
  const launchedAt = now();
  const launched = client.launchRequest(adapter.launch(program.file));
  await initialized;
  await client.setBreakpointsRequest({ source: { path: program.source }, breakpoints: [{ line: program.breakLine }] });
  await client.setExceptionBreakpointsRequest({ filters: [] });
  return { client, launched, launchedAt };
}

async function timed(fn) {
  const t0 = now();
  const result = await fn();
  return [now() - t0, result];
}

async function scenario(adapter, program) {
  const { client, launched } = await start(adapter, program);
  try {
    return await stopsOf(adapter, client, launched);
  } finally {
    await client.stop();
  }
}

async function stopsOf(adapter, client, launched) {
  const firstStop = client.waitForEvent('stopped', 30000);
  await client.configurationDoneRequest();
  await launched;
  let stopped = await firstStop;
  const figures = { continue: [], threads: [], stackTrace: [], scopes: [], locals: [], page: [] };
  for (let s = 0; s < stops; s++) {
    const threadId = stopped.body.threadId;
    let [ms, answer] = await timed(() => client.threadsRequest());
    figures.threads.push(ms);
    [ms, answer] = await timed(() => client.stackTraceRequest({ threadId, startFrame: 0, levels: 20 }));
    figures.stackTrace.push(ms);
    const frameId = answer.body.stackFrames[0].id;
    [ms, answer] = await timed(() => client.scopesRequest({ frameId }));
    figures.scopes.push(ms);
    const scope = answer.body.scopes.find((x) => x.name === adapter.localsScope);
    [ms, answer] = await timed(() => client.variablesRequest({ variablesReference: scope.variablesReference }));
    figures.locals.push(ms);
    const locals = answer.body.variables.filter((v) => /^n\d+$|^aBig$|^i$|^nTurn$/.test(v.name));
    if (locals.length !== 100) throw new Error(`${adapter.name}: ${locals.length} locals, not 100`);
    const array = answer.body.variables.find((v) => v.name === 'aBig');
    [ms, answer] = await timed(() => client.variablesRequest({ variablesReference: array.variablesReference, filter: 'indexed', start: 4000, count: 100 }));
    figures.page.push(ms);
    const elements = answer.body.variables.filter((v) => /^\[?\d+\]?$/.test(v.name));
    // debugpy ignores start and count: it answers the first 100 elements, and a "more"
    // entry for the rest; that is its page of 100.
    if (elements.length !== 100 || !['4001', '1'].includes(elements[0].value))
      throw new Error(`${adapter.name}: page ${JSON.stringify(answer.body.variables.slice(0, 3))}`);
    const next = client.waitForEvent('stopped', 30000).catch((error) => {
      throw new Error(`after stop ${s + 1}: ${error.message}`);
    });
    const t0 = now();
    client.continueRequest({ threadId });
    stopped = await next;
    figures.continue.push(now() - t0);
  }
  const result = {};
  for (const [name, values] of Object.entries(figures)) result[name] = median(values);
  return result;
}

async function loopUnderAdapter(adapter, program) {
  // From the launch request (the program's start included, as in the plain run) to the end.
  const { client, launched, launchedAt } = await start(adapter, program);
  const ended = client.waitForEvent('terminated', 600000);
  await client.configurationDoneRequest();
  await launched;
  await ended;
  const ms = now() - launchedAt;
  await client.stop();
  return ms;
}

function plainRun(command, args) {
  const t0 = now();
  const status = spawnSync(command, args, { stdio: 'ignore' }).status;
  if (status !== 0) throw new Error(`${command} ${args.join(' ')} failed`);
  return now() - t0;
}

(async () => {
  adapters.orldbg.name = 'orldbg';
  adapters.debugpy.name = 'debugpy';
  const tvx = write('scenario.tvx', tervixScenario());
  const py = write('scenario.py', pythonScenario());
  const tvxLoop = write('loop.tvx', tervixLoop());
  const pyLoop = write('loop.py', pythonLoop());
  // The Tervix programs are built once with debug information, so that no build is timed;
  // breakpoints name the source file, the executable is what is launched.
  const built = (p) => {
    const exe = p.file.replace(/\.tvx$/, '.exe');
    execFileSync(tervix, ['build', '-g', '-o', exe, p.file]);
    return { file: exe, source: p.file, breakLine: p.breakLine };
  };
  const programs = {
    orldbg: { scenario: built(tvx), loop: built(tvxLoop) },
    debugpy: { scenario: { ...py, source: py.file }, loop: { ...pyLoop, source: pyLoop.file } },
  };
  const plain = {
    orldbg: () => plainRun(programs.orldbg.loop.file, []),
    debugpy: () => plainRun(python, [pyLoop.file]),
  };

  const results = { orldbg: {}, debugpy: {} };
  for (let r = 0; r < runs; r++) {
    for (const name of ['orldbg', 'debugpy']) {
      const adapter = adapters[name];
      const one = await scenario(adapter, programs[name].scenario).catch((error) => {
        throw new Error(`${name}, run ${r + 1}: ${error.message}`);
      });
      for (const [figure, ms] of Object.entries(one)) (results[name][figure] ||= []).push(ms);
      (results[name].loop ||= []).push(await loopUnderAdapter(adapter, programs[name].loop));
      (results[name].plain ||= []).push(plain[name]());
    }
  }
  const best = (values) => Math.min(...values);
  const rows = ['continue', 'threads', 'stackTrace', 'scopes', 'locals', 'page', 'loop'];
  const labels = {
    continue: 'continue -> stopped', threads: 'threads', stackTrace: 'stackTrace', scopes: 'scopes',
    locals: 'variables: 100 locals', page: 'variables: 100 elements',
    loop: `loop ${loopCount === 1000000 ? '10^6' : loopCount} under adapter`,
  };
  const lines = [];
  lines.push(`figure                       orldbg ms   debugpy ms   orldbg/debugpy   target <1`);
  let met = true;
  const csv = ['figure,orldbg_ms,debugpy_ms,ratio'];
  for (const row of rows) {
    const a = best(results.orldbg[row]);
    const b = best(results.debugpy[row]);
    const ratio = a / b;
    met = met && ratio < 1;
    lines.push(`${labels[row].padEnd(28)} ${a.toFixed(3).padStart(9)}   ${b.toFixed(3).padStart(10)}   ${ratio.toFixed(3).padStart(14)}   ${ratio < 1 ? 'met' : 'NOT MET'}`);
    csv.push(`${row},${a},${b},${ratio}`);
  }
  const plainA = best(results.orldbg.plain);
  const plainB = best(results.debugpy.plain);
  lines.push(`plain run of the loop        ${plainA.toFixed(3).padStart(9)}   ${plainB.toFixed(3).padStart(10)}`);
  lines.push(`loop under adapter / plain   ${(best(results.orldbg.loop) / plainA).toFixed(3).padStart(9)}   ${(best(results.debugpy.loop) / plainB).toFixed(3).padStart(10)}`);
  csv.push(`plain,${plainA},${plainB},${plainA / plainB}`);
  fs.writeFileSync(path.join(outDir, 'results.csv'), csv.join('\n') + '\n');
  console.log(lines.join('\n'));
  console.log(smoke ? 'smoke run: both adapters went through the scenario (nothing measured)'
    : met ? 'all targets met' : 'some targets not met');
  process.exit(0);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
