// Shared set-up of the DAP tests: where orldbg is, the test programs, and a client that
// launches a program through orldbg --dap.
'use strict';

const path = require('path');
const fs = require('fs');
const os = require('os');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const repository = path.resolve(__dirname, '..', '..', '..');
// ORLDBG names the orldbg to test; by default the default preset's build.
const orldbg = process.env.ORLDBG || path.join(repository, 'build', 'default', 'tools', 'orldbg', 'orldbg');
const programs = path.join(__dirname, '..', 'programs');
// The tervix command beside orldbg's build (or TERVIX).
const tervix = process.env.TERVIX || [path.join(path.dirname(orldbg), '..', 'tervix', 'tervix'),
  path.join(path.dirname(orldbg), 'tervix')].find((p) => fs.existsSync(p));

if (!fs.existsSync(orldbg)) throw new Error(`no orldbg at ${orldbg}: build it or set ORLDBG`);

function program(name) {
  return path.join(programs, name + '.tvx');
}

// Each server runs in a folder of its own (where a failing program's ORLERROR.LOG lands),
// removed when the tests end.
const folders = [];
process.on('exit', () => {
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
});
function scratchFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orldbg-dap-test-'));
  folders.push(folder);
  return folder;
}

// A client talking to a fresh `orldbg --dap` over its standard input and output.
async function startClient() {
  const client = new DebugClient(orldbg, '--dap', 'tervix', { cwd: scratchFolder() });
  client.defaultTimeout = 15000;
  keepStops(client);
  await client.start();
  return client;
}

// Every stopped event is queued from the start, so that one arriving together with the
// response that caused it is not missed; stoppedEvent takes them in order.
function keepStops(client) {
  client.stops = [];
  client.stopWaiters = [];
  client.on('stopped', (event) => {
    const waiter = client.stopWaiters.shift();
    if (waiter) waiter(event);
    else client.stops.push(event);
  });
}

// Collects every output event's text of one category (or all) while the test runs.
function collectOutput(client, category) {
  const collected = { text: '' };
  client.on('output', (event) => {
    if (!category || event.body.category === category) collected.text += event.body.output;
  });
  return collected;
}

// Launches the program with the given breakpoints (lines of its own file, each an object
// with line and optional condition, hitCondition, logMessage) and waits for the first stop.
async function launchToBreakpoint(client, name, breakpoints, extra = {}) {
  const source = program(name);
  await client.initializeRequest();
  const initialized = client.waitForEvent('initialized');
  await client.launchRequest({ program: source, ...extra });
  await initialized;
  const answer = await client.setBreakpointsRequest({ source: { path: source }, breakpoints });
  await client.configurationDoneRequest();
  return answer;
}

function stoppedEvent(client, timeout = 15000) {
  if (client.stops.length) return Promise.resolve(client.stops.shift());
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no stopped event after ${timeout} ms`)), timeout);
    client.stopWaiters.push((event) => { clearTimeout(timer); resolve(event); });
  });
}

// The top frame of the main thread.
async function topFrame(client) {
  const threads = await client.threadsRequest();
  const trace = await client.stackTraceRequest({ threadId: threads.body.threads[0].id });
  return trace.body.stackFrames[0];
}

// The variables of the named scope of a frame, by name.
async function scopeVariables(client, frameId, scopeName) {
  const scopes = await client.scopesRequest({ frameId });
  const scope = scopes.body.scopes.find((s) => s.name === scopeName);
  if (!scope) throw new Error(`no scope ${scopeName}`);
  const variables = await client.variablesRequest({ variablesReference: scope.variablesReference });
  return Object.fromEntries(variables.body.variables.map((v) => [v.name, v]));
}

// Whether a process of that number still exists.
function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return false;
  }
}

module.exports = {
  orldbg, tervix, program, scratchFolder, startClient, keepStops, collectOutput, launchToBreakpoint, stoppedEvent, topFrame,
  scopeVariables, alive,
};
