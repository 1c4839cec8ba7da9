// The page over the server's own TLS, with a certificate made here by
// openssl that this browser alone trusts (chromium by its public key): a learner
// registers and sits the prepared exam through to its result; the page's
// security policy blocks nothing of its own and every file it asks for is
// there (its icon too).  Plain HTTP to the same port gets no page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, execSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import * as h from './harness.mjs';
import * as trainer from './trainer.mjs';

function makeCertificate(dir) {
  const cert = path.join(dir, 'cert.pem');
  const key = path.join(dir, 'key.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert], { stdio: 'ignore' });
  // The SHA-256 of the public key, as chromium names a key it is to trust.
  const spki = execSync(`openssl x509 -in '${cert}' -pubkey -noout | openssl pkey -pubin -outform der | `
    + 'openssl dgst -sha256 -binary | base64').toString().trim();
  return { cert, key, spki };
}

test('an exam over https, and no page over plain HTTP', async () => {
  const keys = h.tempDir('sapientron-tls-');
  try {
    const { cert, key, spki } = makeCertificate(keys);
    const options = { args: ['--zertifikat', cert, '--schluessel', key],
      // chromium trusts this one key; firefox, driven over WebDriver BiDi,
      // can only be told to take the test's certificates.
      browserOptions: h.BROWSER === 'firefox' ? { insecureCerts: true }
        : { chromiumArgs: [`--ignore-certificate-errors-spki-list=${spki}`] } };
    await h.withServer(options, async ({ dir, server, browser }) => {
      assert.match(server.url, /^https:\/\/127\.0\.0\.1:\d+\/$/);
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(() => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation',
          (e) => window.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
      });
      const failed = [];
      page.on('response', (r) => { if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`); });
      page.on('requestfailed', (r) => failed.push(`${r.failure()?.errorText} ${r.url()}`));
      await page.goto(server.url);
      await h.waitInPage(page, () => window.sapientron && window.sapientron.state.connected, 30000);
      assert.equal(await page.evaluate(() => location.protocol), 'https:');

      await trainer.toMainMenu(page);
      await trainer.register(page, 'tls');
      const evaluation = await trainer.sitPreparedExam(page, ['3', '1', '3']);
      assert.equal(evaluation[15].substring(50, 60), 'SEHR GUT !');
      const results = h.resultLines(dir);
      assert.equal(results.length, 1, results.join('\n'));
      assert.match(results[0], /^Tls\|.*\|KLAUSUR *\|3 *\|.*\|0 *\|3 *\|1$/);

      // The icon is asked for and there; nothing was blocked.
      await h.sleep(500);
      assert.deepEqual(failed, []);
      assert.deepEqual(await page.evaluate(() => window.violations), []);
      const icon = await page.evaluate(async () => (await fetch('/favicon.ico')).status);
      assert.equal(icon, 200);

      // The same port asked in plain HTTP: no page, from chromium or node.
      const plainUrl = server.url.replace('https:', 'http:');
      const plain = await browser.newPage();
      await assert.rejects(plain.goto(plainUrl));
      assert.doesNotMatch(await plain.content(), /sapientron\.js/);
      const nodeAnswer = await fetch(plainUrl, { signal: AbortSignal.timeout(5000) }).then((r) => r.status, () => 0);
      assert.equal(nodeAnswer, 0);
    });
  } finally {
    fs.rmSync(keys, { recursive: true, force: true });
  }
});
