// A school behind one address: a real nginx terminates TLS (a certificate
// the test makes with openssl) and routes /klasse7a/ and /klasse7b/ to two
// servers on two installations, passing the WebSocket upgrade.  A learner
// takes an exam through each path; each result lands in its own
// installation's MASTER.DAX and nowhere else.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import * as h from './harness.mjs';
import * as trainer from './trainer.mjs';

const NGINX = ['/usr/sbin/nginx', '/usr/bin/nginx'].find((p) => fs.existsSync(p));
const OPENSSL = ['/usr/bin/openssl'].find((p) => fs.existsSync(p));

// A port that was free a moment ago (nginx cannot take port 0 and say
// which it got).
function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function connects(port) {
  return new Promise((resolve) => {
    const c = net.connect(port, '127.0.0.1', () => { c.destroy(); resolve(true); });
    c.on('error', () => resolve(false));
  });
}

// The configuration of the README's "Mehrere Klassen hinter einer Adresse",
// with the test's paths, ports and certificate.
function configuration(dir, port, backends) {
  const locations = Object.entries(backends).map(([prefix, backend]) => `
    location ${prefix}/ {
      proxy_pass http://127.0.0.1:${backend};
      proxy_http_version 1.1;
      proxy_set_header Upgrade $http_upgrade;
      proxy_set_header Connection $connection_upgrade;
      proxy_set_header Host $http_host;
      proxy_read_timeout 1h;
    }`).join('\n');
  // As root, nginx hands its workers to an unprivileged account.
  const user = process.getuid?.() === 0 ? 'user nobody nogroup;' : '';
  return `${user}
worker_processes 1;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path ${dir}/body;
  proxy_temp_path ${dir}/proxy;
  fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi;
  scgi_temp_path ${dir}/scgi;
  proxy_max_temp_file_size 0;
  map $http_upgrade $connection_upgrade {
    default upgrade;
    '' close;
  }
  server {
    listen 127.0.0.1:${port} ssl;
    server_name schule.example;
    ssl_certificate ${dir}/schule.pem;
    ssl_certificate_key ${dir}/schule.key;
${locations}
  }
}
`;
}

// nginx in the foreground on a free loopback port; stop() ends it.
async function startNginx(dir, backends) {
  for (let attempt = 0; ; ++attempt) {
    const port = await freePort();
    fs.writeFileSync(path.join(dir, 'nginx.conf'), configuration(dir, port, backends));
    const proc = spawn(NGINX, ['-p', dir, '-c', path.join(dir, 'nginx.conf'), '-e', path.join(dir, 'error.log'),
      '-g', 'daemon off;'], { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    proc.stderr.setEncoding('utf8');
    proc.stderr.on('data', (d) => { log += d; });
    const end = Date.now() + 10000;
    while (proc.exitCode === null && !(await connects(port)) && Date.now() < end) await h.sleep(50);
    if (proc.exitCode === null && await connects(port)) {
      return {
        port,
        stop: () => new Promise((resolve) => {
          if (proc.exitCode !== null) return resolve();
          proc.on('exit', () => resolve());
          proc.kill('SIGQUIT');
        }),
      };
    }
    proc.kill('SIGKILL');
    const errors = log + (fs.existsSync(path.join(dir, 'error.log')) ? fs.readFileSync(path.join(dir, 'error.log'), 'utf8') : '');
    if (attempt >= 2 || !/Address already in use/.test(errors)) throw new Error(`nginx did not start: ${errors}`);
  }
}

const skip = !NGINX ? 'nginx is not installed (scripts/deps.sh installs it)'
  : !OPENSSL ? 'openssl is not installed (scripts/deps.sh installs it)' : false;

test('two classes behind one nginx with TLS, each result in its own installation', { skip }, async () => {
  const proxyDir = h.tempDir('sapientron-nginx-');
  // The workers (an unprivileged account when nginx runs as root) pass
  // through this directory to their temporary files.
  fs.chmodSync(proxyDir, 0o755);
  execFileSync(OPENSSL, ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=schule.example',
    '-addext', 'subjectAltName=DNS:schule.example,IP:127.0.0.1',
    '-keyout', path.join(proxyDir, 'schule.key'), '-out', path.join(proxyDir, 'schule.pem')], { stdio: 'ignore' });
  const classes = ['/klasse7a', '/klasse7b'];
  const dirs = classes.map(() => h.makeInstallation());
  const servers = [];
  let nginx = null, browser = null;
  try {
    for (let i = 0; i < classes.length; ++i) servers.push(await h.startServer(dirs[i], ['--pfad', classes[i]]));
    const backends = Object.fromEntries(classes.map((c, i) => [c, new URL(servers[i].url).port]));
    nginx = await startNginx(proxyDir, backends);
    browser = await h.launchBrowser({ insecureCerts: true });
    const learners = ['anna', 'bert'];
    await Promise.all(classes.map(async (prefix, i) => {
      // The second class is opened without its slash: nginx sends the
      // browser on to the page.
      const address = `https://127.0.0.1:${nginx.port}${prefix}${i === 0 ? '/' : ''}`;
      const page = await h.openSession(browser, address);
      assert.equal(await page.evaluate(() => location.href), `https://127.0.0.1:${nginx.port}${prefix}/`);
      await trainer.toMainMenu(page);
      await trainer.register(page, learners[i]);
      await trainer.sitPreparedExam(page, ['3', '2', '3']);
    }));
    for (let i = 0; i < classes.length; ++i) {
      const lines = h.resultLines(dirs[i]);
      assert.equal(lines.length, 1, `${classes[i]}: ${lines.join('\n')}`);
      assert.match(lines[0], new RegExp(`^${learners[i][0].toUpperCase()}${learners[i].slice(1)}\\|.*\\|KLAUSUR *\\|3 *\\|`));
      // The session came through nginx, not straight from the browser.
      assert.match(servers[i].log, /Sitzung begonnen/);
    }
  } finally {
    if (browser) await browser.close();
    if (nginx) await nginx.stop();
    for (const s of servers) await s.stop();
    for (const d of [...dirs, proxyDir]) fs.rmSync(d, { recursive: true, force: true });
  }
});
