// システム設定スクリプト: 起動時に一度だけ実行される。
// ここでの値は既定値で、cfg.cfg に保存されたプレイヤーの設定が後から上書きする。

// 文字表示の間隔 (1 文字あたりのフレーム数)、設定画面の 5 段階。
const array<uint> kCharIntervals = {0, 1, 3, 5, 8};
// オートモードの待ち時間 (フレーム)、4 段階。
const array<uint> kAutoWaits = {60, 120, 180, 240};

// セーブ欄の数字の位置: 番号 3 桁、年 4 桁、月・日・時・分・秒 各 2 桁。
const array<float> kDigitX = {16, 28, 40, 96, 108, 120, 132, 152, 164, 184, 196,
                              224, 236, 256, 268, 288, 300};
const array<float> kDigitY = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 32, 32, 32, 32, 32, 32};

void Initialize()
{
	// プレイヤー設定の既定値。
	InitConfigValue(CFG_VOLUME_BGM, 80);
	InitConfigValue(CFG_VOLUME_SE, 80);
	InitConfigValue(CFG_VOLUME_VOICE, 100);
	InitConfigValue(CFG_CHAR_DRAW_INTERVAL, 2);
	InitConfigValue(CFG_AUTOMODE_WAIT_FRAME, 1);
	InitConfigValue(CFG_ENABLE_FAST_SKIP, 0);
	InitConfigValue(CFG_STOP_VOICE, 1);
	// キャラクターごとのボイス: オン・オフと音量。
	InitConfigValue(USER_CFG_INDEX + 0, 1);
	InitConfigValue(USER_CFG_INDEX + 1, 100);
	InitConfigValue(USER_CFG_INDEX + 2, 1);
	InitConfigValue(USER_CFG_INDEX + 3, 100);

	// 音量の最大値: BGM、効果音、ボイス。
	InitMaxVolume();
	AddMaxVoluem(100);
	AddMaxVoluem(100);
	AddMaxVoluem(100);

	InitIntervalRenderingText();
	for (uint i = 0; i < kCharIntervals.length(); ++i)
		AddIntervalRenderingText(kCharIntervals[i]);
	InitWaitFrameAutoSkipMode();
	for (uint i = 0; i < kAutoWaits.length(); ++i)
		AddWaitFrameAutoSkipMode(kAutoWaits[i]);

	// セーブ: 全 60 枠、1 画面に 12 枠。
	SetSaveDataInfo(60, 12);
	SetSaveName("save\\save_%05d.sav");
	SetQuicSavePath("save\\q.sav");

	// シナリオのパラメータとフラグの数。
	AllocGameParam(256);
	AllocGameFlags(1024);

	// セーブ画面のサムネイル。
	SetSnapImageSize(160, 120);

	for (uint i = 0; i < 17; ++i)
		SetSaveDataInfoNumber(i, kDigitX[i], kDigitY[i], 0.0f);
	// 数字 0 から 9 の絵柄番号。
	for (uint d = 0; d < 10; ++d)
		SetSaveDataInfoNumberPatNo(d, 10 + d);
}
