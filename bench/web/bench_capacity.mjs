// The capacity of one web server: N learners at once (300 unless given),
// each a WebSocket client with a terminal of its own (xterm's headless
// terminal, so that it reads the screen as the page does) that registers,
// then takes exams of 5 questions over and over at a steady pace of a key
// every few hundred milliseconds.  While all N are in their exams, it
// measures for a fixed time:
//  - memory: the server's resident set with N sessions against the server
//    alone, and each trainer's proportional set (its shared libraries and
//    program text counted once for all, as the machine holds them);
//  - CPU: the server's and the trainers' CPU time over the window;
//  - key to echo: from a typed character (name, password, answer) until the
//    first output of the session after it arrives, against the same with
//    one learner alone on the same server before the others come (the
//    baseline, measured in the same run);
//  - lost sessions: a session that closes or stops answering before the end,
//    or an exam finished on screen without its line in MASTER.DAX.
// Verdicts: memory per session (server + trainer) <= 6 MiB, p99 key to echo
// <= 50 ms, no session lost.
//
// Run: build/bin/bench_web_capacity [SESSIONS] [SECONDS] [PACE_MS]
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import fs from 'node:fs';
import os from 'node:os';
import { performance, monitorEventLoopDelay } from 'node:perf_hooks';

if (isMainThread) await main();
else await learners(workerData);

// ---- the learners (in worker threads, a share of the clients each) -------

async function learners({ url, names, pace, rampMs, workerIndex }) {
  // The npm packages of the web front end (web/node_modules).
  const fromWeb = createRequire(new URL('../../web/package.json', import.meta.url));
  const load = (name) => import(pathToFileURL(fromWeb.resolve(name)).href);
  const WebSocket = (await load('ws')).default;
  const headless = await load('@xterm/headless');
  const Terminal = headless.Terminal ?? headless.default.Terminal;
  const lag = monitorEventLoopDelay({ resolution: 5 });
  lag.enable();
  const control = { measuring: false, stopping: false };
  const clients = [];
  parentPort.on('message', (m) => {
    if (m === 'measure') {
      control.measuring = true;
      lag.reset();
    }
    if (m === 'stop') {
      control.stopping = true;
      parentPort.postMessage({
        type: 'report', workerIndex, lagP99: lag.percentile(99) / 1e6,
        clients: clients.map((c) => ({ name: c.name, exams: c.exams, echoes: c.echoes, lost: c.lost, ready: c.ready })),
      });
      for (const c of clients) c.close();
      setTimeout(() => process.exit(0), 500);
    }
  });

  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const paced = () => sleep(pace * (0.7 + 0.6 * Math.random()));

  function client(name) {
    const term = new Terminal({ cols: 80, rows: 25, scrollback: 0, allowProposedApi: true });
    const c = { name, exams: 0, echoes: [], lost: null, ready: false };
    const address = new URL('sitzung', url);
    address.protocol = 'ws:';
    const ws = new WebSocket(address, { origin: new URL(url).origin });
    let echoFrom = 0;
    let waiter = null;
    const screen = () => {
      const b = term.buffer.active;
      let text = '';
      for (let i = 0; i < 25; ++i) text += (b.getLine(i)?.translateToString(true) ?? '') + '\n';
      return text;
    };
    const check = () => {
      if (waiter && screen().includes(waiter.text)) {
        const w = waiter;
        waiter = null;
        w.resolve();
      }
    };
    ws.on('message', (data) => {
      const now = performance.now();
      if (echoFrom) {
        if (control.measuring) c.echoes.push(now - echoFrom);
        echoFrom = 0;
      }
      term.write(data, check);
    });
    ws.on('close', () => {
      if (!control.stopping && !c.lost) c.lost = 'Verbindung geschlossen';
      if (waiter) waiter.reject(new Error('closed'));
    });
    c.close = () => ws.close();
    const opened = new Promise((resolve, reject) => {
      ws.on('open', resolve);
      ws.on('error', reject);
    });
    const waitFor = (text, timeout = 30000) => new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`"${text}" did not come`)), timeout);
      waiter = { text, resolve: () => { clearTimeout(timer); resolve(); }, reject };
      check();
    });
    const send = (bytes) => ws.send(Buffer.from(bytes, 'utf8'));
    // A typed character whose echo is timed.
    const typeTimed = async (text) => {
      for (const ch of text) {
        await paced();
        echoFrom = performance.now();
        send(ch);
      }
    };
    const key = async (bytes) => {
      await paced();
      echoFrom = 0;
      send(bytes);
    };
    const ENTER = '\r', ESC = '\x1b', RIGHT = '\x1b[C';

    c.run = async () => {
      await opened;
      await waitFor('Weiter mit jeder Taste');
      await key(' ');
      await waitFor('MENÜAUSWAHL MIT');
      await key(ENTER);
      await waitFor('Name:');
      await typeTimed(name);
      await key(ENTER);
      await waitFor('Paßwort:');
      await typeTimed('pw');
      await key(ENTER);
      await waitFor('EINGETRAGEN WERDEN');
      await key('j');
      await waitFor('MENÜAUSWAHL MIT');
      c.ready = true;
      while (!control.stopping) {
        // GESAMTPRÜFUNG with 5 questions.
        for (let i = 0; i < 6 && !screen().includes('GESAMTPRÜFUNG'); ++i) {
          await key(RIGHT);
          await sleep(200);
        }
        await waitFor('GESAMTPRÜFUNG');
        await key(ENTER);
        await waitFor('5 Fragen');
        await key(ENTER);
        for (let q = 1; q <= 5; ++q) {
          await waitFor(`Frage: ${q} - 5`);
          await waitFor('Bitte Ihre Eingabe:');
          await typeTimed('1');
          await waitFor('RICHTIG ? (J/N)');
          await key('j');
        }
        await waitFor('SAPIENTRON-AUSWERTUNG');
        ++c.exams;
        await key(ESC);
        await waitFor('MENÜAUSWAHL MIT');
      }
    };
    return c;
  }

  for (let i = 0; i < names.length; ++i) {
    const c = client(names[i]);
    clients.push(c);
    setTimeout(() => {
      c.run().catch((e) => {
        if (!control.stopping && !c.lost) c.lost = e.message;
      });
    }, i * rampMs);
  }
  // Tells the main thread how many of its learners are in their exams.
  const timer = setInterval(() => {
    parentPort.postMessage({ type: 'ready', workerIndex, ready: clients.filter((c) => c.ready).length,
      lost: clients.filter((c) => c.lost).length });
  }, 250);
  parentPort.on('message', (m) => { if (m === 'stop') clearInterval(timer); });
}

// ---- the measurement -----------------------------------------------------

async function main() {
  const h = await import('../../web/tests/browser/harness.mjs');
  const SESSIONS = Number(process.argv[2] || 300);
  const SECONDS = Number(process.argv[3] || 60);
  const PACE = Number(process.argv[4] || 600);
  const WORKERS = Math.min(4, Math.max(1, Math.ceil(SESSIONS / 50)));
  const TICK = 100;  // clock ticks per second of /proc/PID/stat

  const status = (pid) => fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const residentKb = (pid) => Number(status(pid).match(/VmRSS:\s+(\d+) kB/)[1]);
  const proportionalKb = (pid) => Number(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/Pss:\s+(\d+) kB/)[1]);
  const cpuTicks = (pid) => {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
    return Number(fields[11]) + Number(fields[12]);  // utime, stime
  };
  const children = (pid) => fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/)
    .filter(Boolean).map(Number);
  const quantile = (values, q) => {
    const s = [...values].sort((a, b) => a - b);
    return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN;
  };
  const MiB = (kb) => (kb / 1024).toFixed(2);

  const dir = h.makeInstallation();
  const server = await h.startServer(dir, ['--max-sitzungen', String(SESSIONS + 10), '--leerlauf', '120']);
  let workers = [];
  try {
    await h.sleep(500);
    const serverAlone = residentKb(server.proc.pid);

    // Runs learners in worker threads until stop; their reports.
    const start = (names, rampMs) => {
      const share = Math.ceil(names.length / WORKERS);
      const group = [];
      for (let w = 0; w * share < names.length; ++w) {
        group.push(new Worker(new URL(import.meta.url), {
          workerData: { url: server.url, names: names.slice(w * share, (w + 1) * share), pace: PACE,
            rampMs: rampMs * Math.min(WORKERS, names.length), workerIndex: w },
        }));
      }
      const state = group.map(() => ({ ready: 0, lost: 0, report: null }));
      group.forEach((worker, i) => worker.on('message', (m) => {
        if (m.type === 'ready') Object.assign(state[i], { ready: m.ready, lost: m.lost });
        if (m.type === 'report') state[i].report = m;
      }));
      return {
        group,
        ready: () => state.reduce((n, s) => n + s.ready, 0),
        lost: () => state.reduce((n, s) => n + s.lost, 0),
        measure: () => group.forEach((w) => w.postMessage('measure')),
        stop: async () => {
          group.forEach((w) => w.postMessage('stop'));
          while (state.some((s) => !s.report)) await h.sleep(50);
          await Promise.all(group.map((w) => new Promise((r) => w.on('exit', r))));
          return state.map((s) => s.report);
        },
      };
    };
    const waitReady = async (run, count, timeoutMs) => {
      const end = Date.now() + timeoutMs;
      while (run.ready() + run.lost() < count && Date.now() < end) await h.sleep(100);
    };

    // Baseline: one learner alone on the server.
    const alone = start(['allein'], 0);
    workers = alone.group;
    await waitReady(alone, 1, 30000);
    alone.measure();
    await h.sleep(SECONDS / 2 * 1000);
    const aloneEchoes = (await alone.stop()).flatMap((r) => r.clients.flatMap((c) => c.echoes));
    await h.sleep(3000);  // its session ends

    // The class: SESSIONS learners, coming in over a few seconds.
    const names = Array.from({ length: SESSIONS }, (_, i) => `lern${i + 1}`);
    const t0 = Date.now();
    const run = start(names, 40);
    workers = run.group;
    await waitReady(run, SESSIONS, 180000);
    const rampSeconds = (Date.now() - t0) / 1000;
    const readyCount = run.ready();

    const pids = () => children(server.proc.pid);
    const cpuAt = () => {
      const total = cpuTicks(server.proc.pid);
      const perPid = new Map();
      for (const p of pids()) {
        try {
          perPid.set(p, cpuTicks(p));
        } catch { /* ended meanwhile */ }
      }
      return { server: total, perPid };
    };
    await h.sleep(2000);
    run.measure();
    const cpuStart = cpuAt();
    const windowStart = performance.now();
    await h.sleep(SECONDS * 1000);
    const cpuEnd = cpuAt();
    const windowSeconds = (performance.now() - windowStart) / 1000;
    // Memory while all sessions are there.
    const serverWith = residentKb(server.proc.pid);
    let trainersRss = 0, trainersPss = 0, trainers = 0;
    for (const p of pids()) {
      try {
        if (!fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('sapi_5a')) continue;
        trainersRss += residentKb(p);
        trainersPss += proportionalKb(p);
        ++trainers;
      } catch { /* ended meanwhile */ }
    }
    let trainerCpu = 0;
    for (const [p, ticks] of cpuEnd.perPid) if (cpuStart.perPid.has(p)) trainerCpu += ticks - cpuStart.perPid.get(p);
    const serverCpu = cpuEnd.server - cpuStart.server;

    const reports = await run.stop();
    workers = [];
    const all = reports.flatMap((r) => r.clients);
    const echoes = all.flatMap((c) => c.echoes);
    const lost = all.filter((c) => c.lost);
    // Every exam finished on screen has its line in the results log.
    await h.sleep(1000);
    const lines = h.resultLines(dir);
    const linesOf = new Map();
    for (const l of lines) linesOf.set(l.split('|')[0], (linesOf.get(l.split('|')[0]) ?? 0) + 1);
    const capitalised = (n) => n[0].toUpperCase() + n.slice(1);
    const missing = all.filter((c) => (linesOf.get(capitalised(c.name)) ?? 0) < c.exams);
    const exams = all.reduce((n, c) => n + c.exams, 0);

    const n = trainers || 1;
    const perSessionKb = (serverWith - serverAlone) / n + trainersPss / n;
    const perSessionRssKb = (serverWith - serverAlone) / n + trainersRss / n;
    const cpuPerSession = (serverCpu + trainerCpu) / TICK / windowSeconds / n;
    const p50 = quantile(echoes, 0.5), p99 = quantile(echoes, 0.99);
    const baseP50 = quantile(aloneEchoes, 0.5), baseP99 = quantile(aloneEchoes, 0.99);

    console.log(`capacity of one server: ${SESSIONS} learners, a key every ${PACE} ms each (± 30 %), ` +
      `${os.cpus().length} CPUs, ${(os.totalmem() / 2 ** 30).toFixed(1)} GiB`);
    console.log(`  all ${readyCount} in their exams after ${rampSeconds.toFixed(1)} s; measured for ` +
      `${windowSeconds.toFixed(1)} s; ${exams} exams finished`);
    console.log('memory (baseline: the server alone)');
    console.log(`  server alone ${MiB(serverAlone)} MiB, with ${trainers} sessions ${MiB(serverWith)} MiB: ` +
      `${MiB((serverWith - serverAlone) / n)} MiB a session`);
    console.log(`  trainers: ${MiB(trainersPss / n)} MiB proportional (${MiB(trainersRss / n)} MiB resident) a session`);
    console.log(`  memory per session (server + trainer): ${MiB(perSessionKb)} MiB ` +
      `(${MiB(perSessionRssKb)} MiB counting shared pages in every trainer)`);
    console.log(`  memory per session <= 6 MiB: ${perSessionKb <= 6 * 1024 ? 'met' : 'NOT met'}`);
    console.log('CPU');
    console.log(`  server ${(serverCpu / TICK / windowSeconds * 100).toFixed(1)} % of a core, trainers ` +
      `${(trainerCpu / TICK / windowSeconds * 100).toFixed(1)} %; per session ${(cpuPerSession * 100).toFixed(3)} % ` +
      `of a core`);
    console.log(`key to echo (baseline: one learner alone on the same server, ${aloneEchoes.length} keys)`);
    console.log(`  alone:   p50 ${baseP50.toFixed(2)} ms, p99 ${baseP99.toFixed(2)} ms`);
    console.log(`  ${SESSIONS} at once: p50 ${p50.toFixed(2)} ms, p99 ${p99.toFixed(2)} ms over ${echoes.length} keys ` +
      `(p99 ${(p99 / baseP99).toFixed(2)} x alone); the clients' own event loops lag up to ` +
      `${Math.max(...reports.map((r) => r.lagP99)).toFixed(1)} ms (p99)`);
    console.log(`  p99 key to echo <= 50 ms: ${p99 <= 50 ? 'met' : 'NOT met'}`);
    console.log('sessions');
    for (const c of lost.slice(0, 5)) console.log(`  lost: ${c.name}: ${c.lost}`);
    for (const c of missing.slice(0, 5)) console.log(`  ${c.name}: ${c.exams} exams, ${linesOf.get(capitalised(c.name)) ?? 0} lines`);
    const whole = lost.length === 0 && missing.length === 0 && readyCount === SESSIONS && trainers === SESSIONS;
    console.log(`  ${SESSIONS - lost.length} of ${SESSIONS} kept to the end, ${trainers} trainers running in the ` +
      `window, ${lines.length} result lines for ${exams} exams`);
    console.log(`  no session lost: ${whole ? 'met' : 'NOT met'}`);
    if (cpuPerSession > 0)
      console.log(`  so one core carries about ${Math.floor(1 / cpuPerSession)} such learners and one GiB ` +
        `about ${Math.floor(1024 * 1024 / perSessionKb)}`);
  } finally {
    for (const w of workers) await w.terminate();
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
