// Prints two measurements of the web front end:
//  1. key-to-screen latency through the browser against the same key in a
//     tmux pane (the baseline, measured in the same run, the two sides
//     interleaved key by key): from the key until the terminal holds the
//     program's answer (goal: the browser's median within 5 ms of tmux's);
//  2. the memory (resident set) of the server with one session open, the
//     program of that session, and the same program in tmux (goal: under
//     10 MB for the server itself).
// The program is the trainer at its main screen in the fixture
// installation; the key opens (Right) and closes (Left) the PRÜFUNG menu.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import * as h from '../../web/tests/browser/harness.mjs';

const ROUNDS = Number(process.argv[2] || 40);

function residentKb(pid) {
  const m = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+) kB/);
  return m ? Number(m[1]) : NaN;
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function quantile(values, q) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

// The trainer in a private tmux server at 80 x 25, driven and watched
// through a control-mode client: a key is a send-keys command, its answer
// the first output of the pane that shows the change.
async function startTmux(dir) {
  const socket = `sapientron-bench-${process.pid}`;
  const tmux = (...args) => execFileSync('tmux', ['-L', socket, '-f', '/dev/null', ...args]);
  tmux('new-session', '-d', '-x', '80', '-y', '25', '-e', 'LANG=C.UTF-8', '-e', 'TERM=tmux-256color', '-c', dir,
    path.join(h.BIN, 'sapi_5a'));
  tmux('set-option', '-g', 'window-size', 'manual');
  const socketPath = tmux('display-message', '-p', '#{socket_path}').toString().trim();
  const control = spawn('tmux', ['-L', socket, '-C', 'attach'], { stdio: ['pipe', 'pipe', 'ignore'] });
  control.stdout.setEncoding('utf8');
  let waiter = null;
  let pending = '';
  control.stdout.on('data', (d) => {
    const now = performance.now();
    pending += d;
    let nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
      const line = pending.slice(0, nl);
      pending = pending.slice(nl + 1);
      if (!line.startsWith('%output')) continue;
      if (waiter && line.includes(waiter.text)) {
        const w = waiter;
        waiter = null;
        w.resolve(now);
      }
    }
  });
  const send = (key) => control.stdin.write(`send-keys ${key}\n`);
  const side = {
    // The pane runs the trainer itself, without a shell.
    pid: Number(tmux('display-message', '-p', '#{pane_pid}').toString()),
    // ms from the key until the pane's output holds text
    async key(key, text) {
      const done = new Promise((resolve) => { waiter = { text, resolve }; });
      const t0 = performance.now();
      send(key);
      return (await done) - t0;
    },
    async waitFor(text) {
      while (!tmux('capture-pane', '-p').toString().includes(text)) await h.sleep(50);
    },
    send,
    close() {
      control.kill();
      try { tmux('kill-server'); } catch { /* already gone */ }
      fs.rmSync(socketPath, { force: true });
    },
  };
  return side;
}

// The same through the page: the time from the key's keydown in the page
// until the terminal has parsed the answer, measured inside the page.
async function startBrowserSide(page) {
  await page.evaluate(() => {
    const term = window.sapientron.terminal;
    window.bench = { start: 0, wanted: null, present: true, result: null };
    document.addEventListener('keydown', () => { window.bench.start = performance.now(); }, true);
    const has = (text) => {
      const b = term.buffer.active;
      for (let i = 0; i < 25; ++i) if (b.getLine(i).translateToString(true).includes(text)) return true;
      return false;
    };
    term.onWriteParsed(() => {
      const w = window.bench;
      if (w.wanted !== null && has(w.wanted) === w.present) {
        w.result = performance.now() - w.start;
        w.wanted = null;
      }
    });
  });
  return {
    async key(key, text, present) {
      await page.evaluate((t, p) => { Object.assign(window.bench, { wanted: t, present: p, result: null }); }, text,
        present);
      await h.press(page, key);
      await h.waitInPage(page, () => window.bench.result !== null);
      return page.evaluate(() => window.bench.result);
    },
  };
}

const dir = h.makeInstallation();
const tmuxDir = h.makeInstallation();
const server = await h.startServer(dir);
const serverAlone = residentKb(server.proc.pid);
const browser = await h.launchBrowser();
const tmux = await startTmux(tmuxDir);
try {
  const page = await h.openSession(browser, server.url);
  await h.waitForText(page, 'Weiter mit jeder Taste');
  await h.press(page, 'Space');
  await h.waitForText(page, 'MENÜAUSWAHL');
  await tmux.waitFor('Weiter mit jeder Taste');
  tmux.send('Space');
  await tmux.waitFor('MENÜAUSWAHL');
  await h.sleep(1000);
  const web = await startBrowserSide(page);

  const tmuxMs = [], webMs = [];
  for (let i = 0; i < ROUNDS; ++i) {
    // Right opens PRÜFUNG (its first entry appears), Left closes it (the
    // background comes back where it was).
    const [key, text] = i % 2 === 0 ? ['Right', 'GESAMTPR'] : ['Left', '▒'];
    const order = i % 4 < 2 ? ['tmux', 'web'] : ['web', 'tmux'];
    for (const side of order) {
      if (side === 'tmux') tmuxMs.push(await tmux.key(key, text));
      else webMs.push(await web.key(key === 'Right' ? 'ArrowRight' : 'ArrowLeft', 'GESAMTPRÜFUNG', key === 'Right'));
      await h.sleep(30);
    }
  }
  const tm = median(tmuxMs), wm = median(webMs);
  console.log(`key to screen, ${ROUNDS} keys each, interleaved (baseline: the same trainer in tmux)`);
  console.log(`  tmux:    median ${tm.toFixed(2)} ms, 90 % ${quantile(tmuxMs, 0.9).toFixed(2)} ms`);
  console.log(`  browser: median ${wm.toFixed(2)} ms, 90 % ${quantile(webMs, 0.9).toFixed(2)} ms`);
  console.log(`  browser - tmux: ${(wm - tm).toFixed(2)} ms (goal: within 5 ms): ${wm - tm <= 5 ? 'met' : 'NOT met'}`);

  const pid = Number(server.log.match(/Prozess (\d+)/)[1]);
  const serverKb = residentKb(server.proc.pid);
  console.log('memory, resident (baseline: the same trainer in tmux)');
  console.log(`  server alone ${(serverAlone / 1024).toFixed(1)} MB, with one session ${(serverKb / 1024).toFixed(1)} MB`);
  const trainerMb = (p) => (residentKb(p) / 1024).toFixed(1);
  console.log(`  the session's trainer ${trainerMb(pid)} MB; the trainer in tmux ${trainerMb(tmux.pid)} MB`);
  console.log(`  server with one session under 10 MB: ${serverKb < 10 * 1024 ? 'met' : 'NOT met'}`);
} finally {
  tmux.close();
  await browser.close();
  await server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
  fs.rmSync(tmuxDir, { recursive: true, force: true });
}
