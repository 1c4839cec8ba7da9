// What the browser tests share: a fixture installation, the web server in
// it, headless chromium driven through the DevTools protocol, and reading
// the terminal's screen from the page.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// build/bin, handed over by ctest.
export const BIN = process.env.SAPIENTRON_BIN;

export function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  return null;
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// The suite's small test installation with its prepared exam (17, 3, 8).
export function makeInstallation() {
  const dir = tempDir('sapientron-web-');
  execFileSync(path.join(BIN, 'web_fixture'), ['install', dir]);
  return dir;
}

// Adds a picture NAME.PCX of 640 x 480 to an installation: left half red,
// right half green (colours 4 and 2 of the standard palette).
export function addPicture(dir, name) {
  execFileSync(path.join(BIN, 'web_fixture'), ['picture', dir, name]);
}

// The lines of MASTER.DAX, read through the suite's scrambled-file reader.
export function resultLines(dir) {
  const r = spawnSync(path.join(BIN, 'web_fixture'), ['results', dir], { encoding: 'utf8' });
  if (r.status !== 0) return [];
  return r.stdout.split('\n').filter((l) => l !== '');
}

// The account a server of the tests serves as when they run as root, by
// number (as serverharness.h); the installation is given to it.
export const SERVER_ACCOUNT = 47300;

function giveToServerAccount(dir) {
  fs.lchownSync(dir, SERVER_ACCOUNT, SERVER_ACCOUNT);
  for (const entry of fs.readdirSync(dir, { recursive: true })) {
    fs.lchownSync(path.join(dir, entry), SERVER_ACCOUNT, SERVER_ACCOUNT);
  }
}

// sapientron-web in dir on a free port; log is its standard error so far,
// url the address it printed (http or https).
export async function startServer(dir, args = [], env = {}) {
  if (process.getuid && process.getuid() === 0 && !args.includes('--benutzer')) {
    args = [...args, '--benutzer', `${SERVER_ACCOUNT}:${SERVER_ACCOUNT}`];
    giveToServerAccount(dir);
  }
  const proc = spawn(path.join(BIN, 'sapientron-web'), ['--listen', '127.0.0.1:0', ...args], {
    cwd: dir,
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const server = { proc, log: '', url: null };
  proc.stderr.setEncoding('utf8');
  proc.stderr.on('data', (d) => { server.log += d; });
  server.url = await new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.setEncoding('utf8');
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/(https?:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    proc.on('exit', (code) => reject(new Error(`sapientron-web ended with ${code}: ${server.log}`)));
  });
  server.stop = () => new Promise((resolve) => {
    if (proc.exitCode !== null) return resolve(proc.exitCode);
    proc.on('exit', (code) => resolve(code));
    proc.kill('SIGTERM');
  });
  return server;
}

// A fresh headless chromium of the system with a private profile, and
// further command-line switches.
export async function launchBrowser(extraArgs = []) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium's sandbox refuses root
  const profile = tempDir('sapientron-chromium-');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: false, userDataDir: profile, args,
    defaultViewport: { width: 1024, height: 640 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Waits until fn is true in the page.  It asks on a timer: a tab in the
// background draws no frames, so waiting for frames would never end.
export function waitInPage(page, fn, timeout = 15000) {
  return page.waitForFunction(fn, { timeout, polling: 50 });
}

// A new page with a session of the server.
export async function openSession(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await waitInPage(page, () => window.sapientron && window.sapientron.state.connected, 30000);
  return page;
}

// The 25 rows of the terminal as text.
export function screenRows(page) {
  return page.evaluate(() => {
    const buffer = window.sapientron.terminal.buffer.active;
    const rows = [];
    for (let i = 0; i < 25; ++i) rows.push(buffer.getLine(buffer.viewportY + i)?.translateToString(false) ?? '');
    return rows;
  });
}

// Waits until the text is on the screen; the screen as it is then.
export async function waitForText(page, text, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const rows = await screenRows(page);
    if (rows.some((r) => r.includes(text))) return rows;
    if (Date.now() > end) throw new Error(`"${text}" did not appear; the screen:\n${rows.join('\n')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Rows 1 to 24 joined: the screen without the status line, whose clock
// changes by itself.
export async function screenAboveStatus(page) {
  return (await screenRows(page)).slice(0, 24).join('\n');
}

// Waits until rows 1 to 24 differ from before (a screenAboveStatus) and
// then stay as they are for a moment: a program's answer to a key may come
// in more than one piece.
export async function waitForChange(page, before, timeout = 15000) {
  const end = Date.now() + timeout;
  let now;
  while ((now = await screenAboveStatus(page)) === before) {
    if (Date.now() > end) throw new Error(`the screen did not change:\n${before}`);
    await sleep(50);
  }
  for (;;) {
    await sleep(300);
    const later = await screenAboveStatus(page);
    if (later === now) return;
    now = later;
  }
}

// A key with modifiers, as puppeteer names keys ("F1", "Alt+a", "Control+End").
export async function press(page, combo) {
  const parts = combo.split('+');
  const key = parts.pop();
  for (const m of parts) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of parts.reverse()) await page.keyboard.up(m);
}

// Types text and waits a moment between keys, as the programs read them.
export async function type(page, text) {
  await page.keyboard.type(text, { delay: 20 });
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// Runs body({ dir, server, browser }) with a server in a fresh fixture
// installation and a browser (with browserArgs), and removes them all
// afterwards.
export async function withServer({ args = [], env = {}, browsers = 1, browserArgs = [] }, body) {
  const dir = makeInstallation();
  const server = await startServer(dir, args, env);
  const opened = await Promise.all(Array.from({ length: browsers }, () => launchBrowser(browserArgs)));
  try {
    await body({ dir, server, browser: opened[0], browsers: opened });
  } finally {
    await Promise.all(opened.map((b) => b.close()));
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A screenshot of the page, read back by ImageMagick (an independent PNG
// reader): pixel(x, y) in page pixels, and the terminal's screen box.
export async function screenshot(page, dir) {
  const file = path.join(dir, 'screen.png');
  await page.screenshot({ path: file });
  const { width, height, box } = await page.evaluate(() => {
    const r = document.querySelector('.xterm-screen').getBoundingClientRect();
    return { width: innerWidth, height: innerHeight,
      box: { left: r.left, top: r.top, width: r.width, height: r.height } };
  });
  const rgb = execFileSync('/usr/bin/convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  if (rgb.length !== width * height * 3) throw new Error(`screenshot of ${rgb.length} bytes for ${width} x ${height}`);
  const pixel = (x, y) => {
    const i = (Math.floor(y) * width + Math.floor(x)) * 3;
    return [rgb[i], rgb[i + 1], rgb[i + 2]];
  };
  return { pixel, box, width, height };
}
